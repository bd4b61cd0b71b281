// convention.cpp - the argument tests, conversions and result wrapping of
// the C library bindings, and the host layer beneath them.
#include "bindings/convention.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <unordered_set>

#include "kinds/hint.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "runtime/address.h"
#include "runtime/annotate.h"

// ------------------------------------------------------------ the steps

void take_binding_arguments(BindingCall &bc, Value call, int arity) {
  brem_assert(call != nullptr);
  brem_assert(arity >= 0 && arity <= BINDING_MAX_ARITY);
  bc.call = call;
  bc.arity = arity;
  // The last argument is the call's own argument part; each step into the
  // function part reaches the one before it.
  Node *p = call;
  for (int k = arity - 1; k >= 0; k--) {
    brem_assert(is_app(p));
    bc.args[k] = copy_value(app_arg(p));
    p = app_fun(p);
  }
  brem_assert(is_atom(p));
  for (int k = arity; k < BINDING_MAX_ARITY; k++) bc.args[k] = nullptr;
}

bool argument_has_kind(Node *v, ArgKind kind) {
  brem_assert(v != nullptr);
  switch (kind) {
  case ArgKind::Integer:
    return is_hint_of(v);
  case ArgKind::Address:
    return is_hint_of(v) && !address_is_impossible((uint64_t)read_hint_of(v));
  case ArgKind::Text:
    // A concatenation of bracket texts is a text too (binding_text lends
    // its flattened copy); an integer must hold a possible address.
    if (!is_address_like_of(v) && !(is_app(v) && node_is_zits_data(v))) return false;
    return !is_hint_of(v) || !address_is_impossible((uint64_t)read_hint_of(v));
  case ArgKind::Unsigned:
    return is_hint_of(v) && is_unsigned_number_form(copy_value(v));
  case ArgKind::Real:
    return is_atom(v) && atom_chars(v)[0] == ' ';
  }
  return false;
}

bool binding_arguments_accept(const BindingCall &bc, const ArgKind *kinds) {
  for (int i = 0; i < bc.arity; i++)
    if (!argument_has_kind(bc.args[i], kinds[i])) return false;
  return true;
}

Value *finish_binding(BindingCall &bc, Value *out, Value result) {
  brem_assert(out != nullptr && result != nullptr);
  *out = result;
  for (int i = 0; i < bc.arity; i++) {
    release_value(bc.args[i]);
    bc.args[i] = nullptr;
  }
  release_value(bc.call);
  bc.call = nullptr;
  return out;
}

bool begin_binding(BindingCall &bc, Value *out, Value call, int arity,
                   const ArgKind *kinds) {
  take_binding_arguments(bc, call, arity);
  if (binding_arguments_accept(bc, kinds)) return true;
  finish_binding(bc, out, result_z());
  return false;
}

// ------------------------------------------------------------ conversions

static Node *accepted_argument(const BindingCall &bc, int i) {
  brem_assert(i >= 0 && i < bc.arity);
  return bc.args[i];
}

int64_t binding_i64(const BindingCall &bc, int i) {
  return read_hint_of(accepted_argument(bc, i));
}

uint64_t binding_u64(const BindingCall &bc, int i) {
  return (uint64_t)binding_i64(bc, i);
}

int32_t binding_int(const BindingCall &bc, int i) {
  return narrow_to_int(binding_i64(bc, i));
}

uint32_t binding_uint(const BindingCall &bc, int i) {
  return (uint32_t)binding_u64(bc, i);
}

void *binding_pointer(const BindingCall &bc, int i) {
  return (void *)(uintptr_t)binding_u64(bc, i);
}

char *binding_text(const BindingCall &bc, int i) {
  Node *v = accepted_argument(bc, i);
  // A concatenation of bracket texts has no text of its own: it lends the
  // flattened copy that it keeps for as long as it lives, and the call
  // holds it until the binding has finished.
  if (is_app(v) && node_is_zits_data(v))
    return (char *)zits_text_address(v);
  return (char *)(uintptr_t)value_to_address_of(v);
}

double binding_real(const BindingCall &bc, int i) {
  return real_value_of(accepted_argument(bc, i));
}

// ------------------------------------------------------------ results

Value result_int(int32_t x) { return make_hint((int64_t)x); }
Value result_uint(uint32_t x) { return make_hint((int64_t)(uint64_t)x); }
Value result_i64(int64_t x) { return make_hint(x); }
Value result_address(const void *p) {
  return make_hint((int64_t)(uintptr_t)p);
}
Value result_unsigned(uint64_t x) { return make_hint_unsigned(x); }
Value result_real(double x) { return make_real(x); }
Value result_unit() { return make_atom_value("I"); }
Value result_truth(bool t) { return make_atom_value(t ? "K" : "H"); }
Value result_z() { return make_atom_value("Z"); }

// ------------------------------------------------------------ host layer

namespace {

// Built on first use and never destroyed, so a binding called during the
// exit-time teardown still finds it.
std::unordered_set<FILE *> &live_streams() {
  static std::unordered_set<FILE *> *set = [] {
    auto *s = new std::unordered_set<FILE *>;
    s->insert(stdin);
    s->insert(stdout);
    s->insert(stderr);
    return s;
  }();
  return *set;
}

char tmpnam_buffer[BINDING_TMPNAM_SIZE];
unsigned long tmpnam_counter = 0;

} // namespace

void host_note_stream_opened(FILE *stream) {
  if (stream) live_streams().insert(stream);
}

void host_note_stream_closed(FILE *stream) { live_streams().erase(stream); }

bool host_stream_is_live(FILE *stream) {
  return stream != nullptr && live_streams().count(stream) != 0;
}

std::vector<FILE *> host_live_streams() {
  return std::vector<FILE *>(live_streams().begin(), live_streams().end());
}

FILE *host_live_stream(uint64_t a) {
  FILE *f = (FILE *)(uintptr_t)a;
  if (host_stream_is_live(f)) return f;
  errno = EINVAL;
  return nullptr;
}

char *host_tmpnam(char *buffer) {
  char *target = buffer ? buffer : tmpnam_buffer;
  int saved = errno;
  // Names "<tmpdir>/brem<pid>_<n>", tried in turn until one is free.
  for (int tries = 0; tries < TMP_MAX; tries++) {
    char name[BINDING_TMPNAM_SIZE];
    int n = snprintf(name, sizeof name, "%s/brem%ld_%lu", P_tmpdir,
                     (long)getpid(), tmpnam_counter++);
    if (n < 0 || n >= (int)sizeof name) return nullptr;
    struct stat st;
    if (lstat(name, &st) != 0 && errno == ENOENT) {
      memcpy(target, name, (size_t)n + 1);
      errno = saved;
      return target;
    }
  }
  return nullptr;
}

int32_t host_ftell32(FILE *stream) {
  brem_assert(stream != nullptr);
  off_t p = ftello(stream);
  if (p < 0) return -1;
  if (p > (off_t)INT32_MAX) {
    errno = EOVERFLOW;
    return -1;
  }
  return (int32_t)p;
}

int host_fgetpos8(FILE *stream, void *cell) {
  brem_assert(stream != nullptr && cell != nullptr);
  off_t p = ftello(stream);
  if (p < 0) return -1;
  int64_t offset = (int64_t)p;
  memcpy(cell, &offset, sizeof offset);
  return 0;
}

int host_fsetpos8(FILE *stream, const void *cell) {
  brem_assert(stream != nullptr && cell != nullptr);
  int64_t offset;
  memcpy(&offset, cell, sizeof offset);
  return fseeko(stream, (off_t)offset, SEEK_SET) == 0 ? 0 : -1;
}
