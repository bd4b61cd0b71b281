// stream.cpp - the stream and file bindings.
#include "bindings/stream.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include "bindings/convention.h"

namespace {

// Turns calls from interpreted programs into C stdio, descriptor and file-name calls, and their
// answers back into Values. A handler unpacks its arguments into a BindingCall, checks what the C
// function cannot take, makes the call and hands the result to finish_binding. When begin_binding
// returns false the handler returns out at once and the C function is not called. Handlers of the
// same shape share the templates below and pass the C call as a lambda. Opening and closing
// handlers keep the host layer's live set up to date, and the others consult it before they touch
// a FILE.
constexpr ArgKind I = ArgKind::Integer;
constexpr ArgKind A = ArgKind::Address;
constexpr ArgKind T = ArgKind::Text;
constexpr ArgKind U = ArgKind::Unsigned;

// The letters of a table's name give its argument kinds in order, and its length must match the
// count passed to begin_binding. Streams are listed as I, not A, although they hold addresses.
constexpr ArgKind KINDS_I[] = {I};
constexpr ArgKind KINDS_II[] = {I, I};
constexpr ArgKind KINDS_III[] = {I, I, I};
constexpr ArgKind KINDS_T[] = {T};
constexpr ArgKind KINDS_TT[] = {T, T};
constexpr ArgKind KINDS_IT[] = {I, T};
constexpr ArgKind KINDS_ITI[] = {I, T, I};
constexpr ArgKind KINDS_TUUI[] = {T, U, U, I};
constexpr ArgKind KINDS_A[] = {A};
constexpr ArgKind KINDS_AI[] = {A, I};
constexpr ArgKind KINDS_IA[] = {I, A};
constexpr ArgKind KINDS_AII[] = {A, I, I};
constexpr ArgKind KINDS_IAI[] = {I, A, I};
constexpr ArgKind KINDS_AIII[] = {A, I, I, I};

// The live stream of argument i, or null with errno EINVAL.
FILE *stream_argument(const BindingCall &bc, int i) {
  // The lookup sets errno itself, so callers only choose the error value and must not call
  // refuse_null for a stream that is not live.
  return host_live_stream(binding_u64(bc, i));
}

// Whether size x count bytes overflow a size_t (then errno is EINVAL).
bool transfer_overflows(uint64_t size, uint64_t count) {
  uint64_t total;
  // The builtin returns true when the product does not fit: size 2^33 with count 2^31 gives 2^64,
  // one more than 64 bits hold, so the transfer is refused.
  if (!__builtin_mul_overflow(size, count, &total)) return false;
  errno = EINVAL;
  return true;
}

// The error result of a null pointer the C function needs: errno EINVAL.
template <typename R> R refuse_null(R error) {
  errno = EINVAL;
  return error;
}

// A binding of one stream argument answering an int: error when the
// stream is not live, else call(f).
template <typename Call>
Value *stream_int(Value *out, Value call, int error, Call c) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  FILE *f = stream_argument(bc, 0);
  // The error value comes from the caller because the C functions differ: EOF for fclose, -1 for
  // fileno, 0 for feof.
  int r = f ? c(f) : error;
  return finish_binding(bc, out, result_int(r));
}

// A binding of one stream argument answering I.
template <typename Call> Value *stream_void(Value *out, Value call, Call c) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  FILE *f = stream_argument(bc, 0);
  if (f) c(f);
  return finish_binding(bc, out, result_unit());
}

// A binding of a character and a stream answering an int.
template <typename Call>
Value *char_stream_int(Value *out, Value call, Call c) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_II)) return out;
  int ch = binding_int(bc, 0);
  FILE *f = stream_argument(bc, 1);
  int r = f ? c(ch, f) : EOF;
  return finish_binding(bc, out, result_int(r));
}

// A binding of no argument answering a stream address.
Value *stream_constant(Value *out, Value call, FILE *f) {
  BindingCall bc;
  // With no arguments there are no kinds to check, so this path has no early return.
  take_binding_arguments(bc, call, 0);
  return finish_binding(bc, out, result_address(f));
}

} // namespace

// ------------------------------------------------------------ opening

Value *bind_fopen(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_TT)) return out;
  const char *path = binding_text(bc, 0);
  const char *mode = binding_text(bc, 1);
  FILE *f = nullptr;
  // Both texts are tested before the call, so one null is enough to refuse and no file is created
  // or truncated.
  if (!path || !mode) {
    f = refuse_null<FILE *>(nullptr);
  } else {
    f = fopen(path, mode);
    // Without this note the new stream would be refused by every later stream_argument lookup. It
    // runs whatever fopen answered, so a failed open passes null here.
    host_note_stream_opened(f);
  }
  return finish_binding(bc, out, result_address(f));
}

Value *bind_fdopen(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_IT)) return out;
  int fd = binding_int(bc, 0);
  const char *mode = binding_text(bc, 1);
  FILE *f = nullptr;
  if (!mode) {
    f = refuse_null<FILE *>(nullptr);
  } else {
    f = fdopen(fd, mode);
    // On success the FILE owns the descriptor, and fclose on the stream closes it too; when fdopen
    // fails the descriptor stays open and remains the program's to close.
    host_note_stream_opened(f);
  }
  return finish_binding(bc, out, result_address(f));
}

Value *bind_tmpfile(Value *out, Value call) {
  BindingCall bc;
  take_binding_arguments(bc, call, 0);
  // The file has no name the program can use and disappears when the stream is closed.
  FILE *f = tmpfile();
  host_note_stream_opened(f);
  return finish_binding(bc, out, result_address(f));
}

Value *bind_stdout(Value *out, Value call) {
  // The address is answered without asking the live set; that check happens when the program
  // passes the stream to another binding.
  return stream_constant(out, call, stdout);
}

Value *bind_stderr(Value *out, Value call) {
  return stream_constant(out, call, stderr);
}

Value *bind_fclose(Value *out, Value call) {
  return stream_int(out, call, EOF, [](FILE *f) {
    // The stream leaves the live set first: whatever fclose answers, the
    // FILE object is gone afterwards.
    host_note_stream_closed(f);
    return fclose(f);
  });
}

// ------------------------------------------------------------ state

Value *bind_fflush(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  int r;
  // Zero must be tested before the lookup, which would otherwise refuse it as a stream that is not
  // live.
  if (binding_u64(bc, 0) == 0) {
    r = fflush(nullptr); // 0 asks for every output stream
  } else {
    FILE *f = stream_argument(bc, 0);
    r = f ? fflush(f) : EOF;
  }
  return finish_binding(bc, out, result_int(r));
}

Value *bind_feof(Value *out, Value call) {
  // A stream that is not live answers 0, the same as one not at its end; only errno tells the two
  // apart.
  return stream_int(out, call, 0, [](FILE *f) { return feof(f); });
}

Value *bind_ferror(Value *out, Value call) {
  return stream_int(out, call, 0, [](FILE *f) { return ferror(f); });
}

Value *bind_clearerr(Value *out, Value call) {
  // The answer is the same whether or not the stream was live, so a refusal shows only in errno.
  return stream_void(out, call, [](FILE *f) { clearerr(f); });
}

Value *bind_fileno(Value *out, Value call) {
  return stream_int(out, call, -1, [](FILE *f) { return fileno(f); });
}

Value *bind_setbuf(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_IA)) return out;
  FILE *f = stream_argument(bc, 0);
  char *buffer = (char *)binding_pointer(bc, 1);
  // setvbuf is used because setbuf assumes a buffer of BUFSIZ bytes, which may exceed what the
  // program supplied. The stream keeps using the buffer after this call, so the memory must stay
  // valid until the stream is closed.
  if (f) {
    // setbuf(f, buffer): full buffering through the program's 512 bytes;
    // a null buffer makes the stream unbuffered.
    if (buffer)
      setvbuf(f, buffer, _IOFBF, BINDING_STREAM_BUFFER_SIZE);
    else
      setvbuf(f, nullptr, _IONBF, 0);
  }
  return finish_binding(bc, out, result_unit());
}

// ------------------------------------------------------------ reading

Value *bind_fgetc(Value *out, Value call) {
  // Bytes come back as 0 to 255, so a byte 0xFF answers 255 and stays distinct from EOF.
  return stream_int(out, call, EOF, [](FILE *f) { return fgetc(f); });
}

Value *bind_getc(Value *out, Value call) {
  return stream_int(out, call, EOF, [](FILE *f) { return getc(f); });
}

Value *bind_getchar(Value *out, Value call) {
  BindingCall bc;
  take_binding_arguments(bc, call, 0);
  // stdin is not an argument here, so stream_argument does not apply and refuse_null supplies the
  // errno.
  int r = host_stream_is_live(stdin) ? getchar() : refuse_null(EOF);
  return finish_binding(bc, out, result_int(r));
}

Value *bind_ungetc(Value *out, Value call) {
  return char_stream_int(out, call, [](int c, FILE *f) { return ungetc(c, f); });
}

Value *bind_fgets(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_AII)) return out;
  char *buffer = (char *)binding_pointer(bc, 0);
  int size = binding_int(bc, 1);
  FILE *f = stream_argument(bc, 2);
  char *r = nullptr;
  if (f) {
    // A null buffer passes only with size 0, where there is nothing to store. A size of 10 reads
    // at most 9 bytes and leaves room for the NUL.
    if (size < 0 || (!buffer && size > 0))
      r = refuse_null<char *>(nullptr);
    else
      r = fgets(buffer, size, f);
  }
  return finish_binding(bc, out, result_address(r));
}

Value *bind_fread(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 4, KINDS_AIII)) return out;
  void *buffer = binding_pointer(bc, 0);
  uint64_t size = binding_u64(bc, 1);
  uint64_t count = binding_u64(bc, 2);
  FILE *f = stream_argument(bc, 3);
  size_t r = 0;
  // The order decides errno: a dead stream was already reported by the lookup, an empty transfer
  // answers 0 with no error even for a null buffer, and an overflow reports itself.
  if (f && size != 0 && count != 0 && !transfer_overflows(size, count)) {
    if (!buffer)
      r = refuse_null<size_t>(0);
    else
      r = fread(buffer, size, count, f);
  }
  // The answer counts whole elements, not bytes: size 4 and count 3 with 10 bytes left answers 2,
  // though the last 2 bytes were consumed as well.
  return finish_binding(bc, out, result_unsigned(r));
}

// ------------------------------------------------------------ writing

Value *bind_fputc(Value *out, Value call) {
  // Only the low byte is written and answered: 321 is 256 + 65, so it writes and answers 65.
  return char_stream_int(out, call, [](int c, FILE *f) { return fputc(c, f); });
}

Value *bind_putc(Value *out, Value call) {
  return char_stream_int(out, call, [](int c, FILE *f) { return putc(c, f); });
}

Value *bind_putchar(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_I)) return out;
  int c = binding_int(bc, 0);
  int r = host_stream_is_live(stdout) ? putchar(c) : refuse_null(EOF);
  return finish_binding(bc, out, result_int(r));
}

Value *bind_fputs(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_AI)) return out;
  const char *s = (const char *)binding_pointer(bc, 0);
  FILE *f = stream_argument(bc, 1);
  int r = EOF;
  // The stream is judged first, so refuse_null here reports only a null string on a live stream.
  if (f) r = s ? fputs(s, f) : refuse_null(EOF);
  return finish_binding(bc, out, result_int(r));
}

Value *bind_puts(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_T)) return out;
  const char *s = binding_text(bc, 0);
  // The condition groups as (s && live), so a null string and a closed stdout give the same
  // refusal. Unlike fputs, puts adds a newline.
  int r = s && host_stream_is_live(stdout) ? puts(s) : refuse_null(EOF);
  return finish_binding(bc, out, result_int(r));
}

Value *bind_fwrite(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 4, KINDS_TUUI)) return out;
  const void *buffer = binding_text(bc, 0);
  uint64_t size = binding_u64(bc, 1);
  uint64_t count = binding_u64(bc, 2);
  FILE *f = stream_argument(bc, 3);
  size_t r = 0;
  // Size and count alone set how many bytes go out; a NUL in the buffer does not end the write.
  if (f && size != 0 && count != 0 && !transfer_overflows(size, count)) {
    if (!buffer)
      r = refuse_null<size_t>(0);
    else
      r = fwrite(buffer, size, count, f);
  }
  return finish_binding(bc, out, result_i64((int64_t)r));
}

// ------------------------------------------------------------ positions

Value *bind_fseek(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_III)) return out;
  FILE *f = stream_argument(bc, 0);
  int32_t offset = binding_int(bc, 1); // a 32-bit long
  int origin = binding_int(bc, 2);
  // The offset keeps its sign when widened to off_t, so -10 from SEEK_END lands ten bytes before
  // the end. Any failure is brought to -1.
  int r = f ? (fseeko(f, (off_t)offset, origin) == 0 ? 0 : -1) : -1;
  return finish_binding(bc, out, result_int(r));
}

Value *bind_ftell(Value *out, Value call) {
  return stream_int(out, call, -1, [](FILE *f) { return (int)host_ftell32(f); });
}

Value *bind_rewind(Value *out, Value call) {
  return stream_void(out, call, [](FILE *f) { rewind(f); });
}

Value *bind_fgetpos(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_IA)) return out;
  FILE *f = stream_argument(bc, 0);
  void *cell = binding_pointer(bc, 1);
  int r = -1;
  // The preset -1 serves a dead stream, whose errno is already set; only a null cell needs
  // refuse_null.
  if (f) r = cell ? host_fgetpos8(f, cell) : refuse_null(-1);
  return finish_binding(bc, out, result_int(r));
}

Value *bind_fsetpos(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_IA)) return out;
  FILE *f = stream_argument(bc, 0);
  const void *cell = binding_pointer(bc, 1);
  int r = -1;
  if (f) r = cell ? host_fsetpos8(f, cell) : refuse_null(-1);
  return finish_binding(bc, out, result_int(r));
}

// ------------------------------------------------------------ descriptors

Value *bind_read(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_IAI)) return out;
  int fd = binding_int(bc, 0);
  void *buffer = binding_pointer(bc, 1);
  uint32_t count = binding_uint(bc, 2);
  int r;
  // The limit keeps the byte count within the int result: a full transfer of 3000000000 bytes
  // would come back as -1294967296 and look like a failure.
  if (count > (uint32_t)INT_MAX || (!buffer && count > 0))
    r = refuse_null(-1);
  else
    r = (int)read(fd, buffer, count);
  return finish_binding(bc, out, result_int(r));
}

// This bypasses the FILE buffers, so text still held in a stream on the same descriptor comes out
// after these bytes unless it is flushed first.
Value *bind_write(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 3, KINDS_ITI)) return out;
  int fd = binding_int(bc, 0);
  const void *buffer = binding_text(bc, 1);
  uint32_t count = binding_uint(bc, 2);
  int r;
  if (count > (uint32_t)INT_MAX || (!buffer && count > 0))
    r = refuse_null(-1);
  else
    r = (int)write(fd, buffer, count);
  return finish_binding(bc, out, result_int(r));
}

// ------------------------------------------------------------ files

Value *bind_remove(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_T)) return out;
  const char *path = binding_text(bc, 0);
  int r = path ? remove(path) : refuse_null(-1);
  return finish_binding(bc, out, result_int(r));
}

Value *bind_rename(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 2, KINDS_TT)) return out;
  const char *from = binding_text(bc, 0);
  const char *to = binding_text(bc, 1);
  // An existing target is replaced, and a move to another file system fails with the C function's
  // own errno.
  int r = from && to ? rename(from, to) : refuse_null(-1);
  return finish_binding(bc, out, result_int(r));
}

Value *bind_tmpnam(Value *out, Value call) {
  BindingCall bc;
  if (!begin_binding(bc, out, call, 1, KINDS_A)) return out;
  // A null buffer is passed on instead of refused, because 0 is a valid argument here.
  char *r = host_tmpnam((char *)binding_pointer(bc, 0));
  return finish_binding(bc, out, result_address(r));
}
