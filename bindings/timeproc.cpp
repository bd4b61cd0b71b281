// timeproc.cpp - the time and process bindings.
#include "bindings/timeproc.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "bindings/context.h"
#include "bindings/convention.h"

namespace {

constexpr ArgKind I = ArgKind::Integer;
constexpr ArgKind A = ArgKind::Address;
constexpr ArgKind T = ArgKind::Text;

constexpr ArgKind KINDS_I[] = {I};
constexpr ArgKind KINDS_II[] = {I, I};
constexpr ArgKind KINDS_T[] = {T};
constexpr ArgKind KINDS_A[] = {A};
constexpr ArgKind KINDS_AITA[] = {A, I, T, A};

static_assert(sizeof(time_t) == 8, "time_t cells are 8 bytes");
static_assert(offsetof(struct tm, tm_isdst) == BINDING_TM_SIZE - 4,
              "the nine ints lead the host's struct tm");

// The error result e of a null address the C function needs: errno EINVAL.
template <typename R> R refuse(R e) {
  errno = EINVAL;
  return e;
}

// The time in the cell at address a (a non-null).
time_t read_cell(const void *a) {
  time_t t;
  memcpy(&t, a, sizeof t);
  return t;
}

// The program's 36-byte record at a as a host struct tm: the nine ints,
// and the zone fields of the local zone for the record's isdst.
struct tm read_record(const void *a) {
  struct tm t;
  memset(&t, 0, sizeof t);
  memcpy(&t, a, BINDING_TM_SIZE);
  tzset();
  t.tm_gmtoff = -(long)timezone + (t.tm_isdst > 0 ? 3600 : 0);
  t.tm_zone = t.tm_isdst >= 0 ? tzname[t.tm_isdst > 0] : "";
  return t;
}

// Whether asctime prints t in its 26-byte form: every printed field in its
// range and a four-digit year.
bool asctime_fields_fit(const struct tm &t) {
  return t.tm_sec >= 0 && t.tm_sec <= 60 && t.tm_min >= 0 && t.tm_min <= 59 &&
         t.tm_hour >= 0 && t.tm_hour <= 23 && t.tm_mday >= 1 &&
         t.tm_mday <= 31 && t.tm_mon >= 0 && t.tm_mon <= 11 &&
         t.tm_wday >= 0 && t.tm_wday <= 6 && t.tm_year >= 1000 - 1900 &&
         t.tm_year <= 9999 - 1900;
}

// asctime of t into this thread's text buffer; null with errno EINVAL when
// the fields do not fit the form.
char *asctime_of(const struct tm &t) {
  if (!asctime_fields_fit(t)) return refuse<char *>(nullptr);
  return asctime_r(&t, binding_context().asctime_buffer);
}

// The format with every %c (and %Ec) written as "%x %X", the C locale's
// date and time as this system shows them; other conversions unchanged.
std::string with_c_as_x_and_time(const char *format) {
  std::string s;
  for (const char *p = format; *p; p++) {
    if (*p != '%') {
      s.push_back(*p);
      continue;
    }
    if (p[1] == 'c' || (p[1] == 'E' && p[2] == 'c')) {
      s += "%x %X";
      p += p[1] == 'c' ? 1 : 2;
    } else if (p[1] != '\0') {
      s.push_back(*p);
      s.push_back(*++p); // "%%" and other pairs stay whole
    } else {
      s.push_back(*p);
    }
  }
  return s;
}

// A binding of one time_t cell answering a broken-down time or a text.
template <typename F> Value *cell_address(Value *out, Value call, F f) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_A)) return out;
  const void *cell = binding_pointer(bc, 0);
  const void *r = cell ? f(read_cell(cell)) : refuse<void *>(nullptr);
  return finish_binding(bc, out, result_address(r));
}

// Writes the n bytes of text to fd whole, again after an interruption.
void write_all(int fd, const char *text, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, text, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    text += w;
    n -= (size_t)w;
  }
}

} // namespace

// ------------------------------------------------------------ calendar time

Value *bind_time(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_A)) return out;
  // time(cell): 0 asks for the time alone; a cell receives it too.
  time_t r = time((time_t *)binding_pointer(bc, 0));
  return finish_binding(bc, out, result_i64((int64_t)r));
}

Value *bind_localtime(Value *out, Value call) {
  return cell_address(out, call, [](time_t t) -> const void * {
    tzset();
    return localtime_r(&t, &binding_context().tm_buffer);
  });
}

Value *bind_gmtime(Value *out, Value call) {
  return cell_address(out, call, [](time_t t) -> const void * {
    return gmtime_r(&t, &binding_context().tm_buffer);
  });
}

Value *bind_ctime(Value *out, Value call) {
  return cell_address(out, call, [](time_t t) -> const void * {
    // ctime(cell) = asctime(localtime(cell)), without touching the record
    // that gmtime and localtime answer.
    tzset();
    struct tm local;
    if (!localtime_r(&t, &local)) return nullptr;
    return asctime_of(local);
  });
}

Value *bind_mktime(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_A)) return out;
  void *record = binding_pointer(bc, 0);
  time_t r = -1;
  if (!record) {
    r = refuse<time_t>(-1);
  } else {
    struct tm t = read_record(record);
    r = mktime(&t);
    // The record is normalised in place: its nine ints, nothing beyond.
    if (r != (time_t)-1) memcpy(record, &t, BINDING_TM_SIZE);
  }
  return finish_binding(bc, out, result_i64((int64_t)r));
}

Value *bind_asctime(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_A)) return out;
  const void *record = binding_pointer(bc, 0);
  const char *r =
      record ? asctime_of(read_record(record)) : refuse<char *>(nullptr);
  return finish_binding(bc, out, result_address(r));
}

Value *bind_difftime(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_II)) return out;
  time_t later = (time_t)binding_i64(bc, 0);
  time_t earlier = (time_t)binding_i64(bc, 1);
  // Only times from 1970 on have a difference; a negative one is refused.
  double r = later < 0 || earlier < 0 ? refuse(0.0) : difftime(later, earlier);
  return finish_binding(bc, out, result_real(r));
}

Value *bind_strftime(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 4, KINDS_AITA)) return out;
  char *buffer = (char *)binding_pointer(bc, 0);
  size_t size = (size_t)binding_u64(bc, 1);
  const char *format = binding_text(bc, 2);
  const void *record = binding_pointer(bc, 3);
  size_t r = 0;
  if ((!buffer && size > 0) || !format || !record) {
    r = refuse<size_t>(0);
  } else if (size > 0) {
    struct tm t = read_record(record);
    if (strchr(format, 'c')) {
      std::string f = with_c_as_x_and_time(format);
      r = strftime(buffer, size, f.c_str(), &t);
    } else {
      r = strftime(buffer, size, format, &t);
    }
  }
  return finish_binding(bc, out, result_unsigned((uint64_t)r));
}

// ------------------------------------------------------------ random numbers

Value *bind_rand(Value *out, Value call) {
  BindingCall bc;
  take_binding_arguments(bc, call, 0);
  uint32_t &state = binding_context().rand_state;
  state = rand_next_state(state);
  return finish_binding(bc, out, result_int(rand_value_of_state(state)));
}

Value *bind_srand(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  binding_context().rand_state = binding_uint(bc, 0);
  return finish_binding(bc, out, result_unit());
}

// ------------------------------------------------------------ environment

Value *bind_getenv(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_T)) return out;
  const char *name = binding_text(bc, 0);
  const char *r = name ? getenv(name) : refuse<char *>(nullptr);
  return finish_binding(bc, out, result_address(r));
}

Value *bind_system(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_T)) return out;
  const char *command = binding_text(bc, 0);
  int status = system(command);
  int r = status;
  // The command's own status, as the command interpreter ended: its exit
  // code, or 128 + the signal that ended it. A null command asks only
  // whether there is an interpreter, and -1 is a command that never ran.
  if (command && status != -1) {
    if (WIFEXITED(status))
      r = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      r = 128 + WTERMSIG(status);
  }
  return finish_binding(bc, out, result_int(r));
}

// ------------------------------------------------------------ signals and errno

namespace {

// The signals the bindings' C runtime knows, by its numbers: the
// interrupt, an illegal instruction, abort, a floating-point fault, a
// segment violation and termination, with this host's signal for each.
struct KnownSignal {
  int number;
  int host;
};
constexpr KnownSignal KNOWN_SIGNALS[] = {
    {2, SIGINT}, {4, SIGILL}, {6, SIGABRT}, {8, SIGFPE}, {11, SIGSEGV}, {15, SIGTERM},
};

// The host's signal for a known number, or 0.
int host_signal(int number) {
  for (const KnownSignal &k : KNOWN_SIGNALS)
    if (k.number == number) return k.host;
  return 0;
}

} // namespace

void (*interrupt_after_raise)() = nullptr;

Value *bind_raise(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  int sig = host_signal(binding_int(bc, 0));
  // A number the C runtime does not know is refused without raising
  // anything: the host has many more signals (hang-up, stop, ...) that
  // would end or stop the process.
  int r = sig ? raise(sig) : refuse(-1);
  // The interrupt handler only notes the signal; its work (shut, the
  // banner, status 1) runs here, before raise answers, and does not return.
  if (sig == SIGINT && interrupt_after_raise) interrupt_after_raise();
  return finish_binding(bc, out, result_int(r));
}

Value *bind_errno(Value *out, Value call) {
  int e = errno; // read before anything else can change it
  BindingCall bc;
  take_binding_arguments(bc, call, 0);
  return finish_binding(bc, out, result_int(e));
}

Value *bind_perror(Value *out, Value call) {
  int e = errno;
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_T)) return out;
  const char *prefix = binding_text(bc, 0);
  // prefix ": " message "\n", straight to descriptor 2 in one write,
  // past any buffer of the stderr stream.
  std::string line;
  if (prefix && *prefix) {
    line += prefix;
    line += ": ";
  }
  line += strerror(e);
  line += "\n";
  write_all(2, line.data(), line.size());
  errno = e;
  return finish_binding(bc, out, result_unit());
}

// ------------------------------------------------------------ ending the process

Value *bind_exit(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  // Nothing is released: the exit-time destruction of the tables runs and
  // the C streams are flushed and closed.
  exit(binding_int(bc, 0));
}

Value *bind_abort(Value *out, Value call) {
  (void)out;
  (void)call;
  abort();
}
