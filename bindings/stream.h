// stream.h - the stream and file bindings: the C runtime's buffered FILE
// streams, descriptor reads and writes, and remove, rename and tmpnam.
//
// A stream travels as an integer holding the address of a FILE object; 0
// is no stream. stdout and stderr answer the C runtime's own buffered
// streams on descriptors 1 and 2, not the interpreter's unbuffered output,
// so text written through them reaches the descriptors when the C runtime
// flushes it (fflush, a full buffer, the end of the process).
//
// Streams that reach the C runtime are only those of the live set of the
// host layer (convention.h): a stream that is unknown, closed or 0 gives
// the C function's error result with errno EINVAL, and so does a null
// pointer where the C function needs an object (a path, a mode, a string,
// a buffer of a non-empty transfer, a position cell). Counts of read and
// write above INT_MAX, and an fread or fwrite whose element size times
// count overflows, give the error result with EINVAL too. Every other
// failure is the C function's own, reported through its result and errno.
//
// Every handler follows the six binding steps of convention.h.
#pragma once

#include "runtime/node.h"

Value *bind_fopen(Value *out, Value call);    // path, mode (texts)
Value *bind_fdopen(Value *out, Value call);   // descriptor, mode (text)
Value *bind_tmpfile(Value *out, Value call);
Value *bind_stdout(Value *out, Value call);
Value *bind_stderr(Value *out, Value call);
Value *bind_fclose(Value *out, Value call);   // stream
Value *bind_fflush(Value *out, Value call);   // stream, 0 for all
Value *bind_feof(Value *out, Value call);     // stream
Value *bind_ferror(Value *out, Value call);   // stream
Value *bind_clearerr(Value *out, Value call); // stream
Value *bind_fileno(Value *out, Value call);   // stream
Value *bind_setbuf(Value *out, Value call);   // stream, 512-byte buffer or 0
Value *bind_fgetc(Value *out, Value call);    // stream
Value *bind_getc(Value *out, Value call);     // stream
Value *bind_getchar(Value *out, Value call);
Value *bind_ungetc(Value *out, Value call);   // character, stream
Value *bind_fgets(Value *out, Value call);    // buffer, size, stream
Value *bind_fread(Value *out, Value call);    // buffer, size, count, stream
Value *bind_fputc(Value *out, Value call);    // character, stream
Value *bind_putc(Value *out, Value call);     // character, stream
Value *bind_putchar(Value *out, Value call);  // character
Value *bind_fputs(Value *out, Value call);    // string address, stream
Value *bind_puts(Value *out, Value call);     // string (text)
Value *bind_fwrite(Value *out, Value call);   // buffer (text), size, count, stream
Value *bind_fseek(Value *out, Value call);    // stream, offset (long), origin
Value *bind_ftell(Value *out, Value call);    // stream
Value *bind_rewind(Value *out, Value call);   // stream
Value *bind_fgetpos(Value *out, Value call);  // stream, position cell
Value *bind_fsetpos(Value *out, Value call);  // stream, position cell
Value *bind_read(Value *out, Value call);     // descriptor, buffer, count
Value *bind_write(Value *out, Value call);    // descriptor, buffer (text), count
Value *bind_remove(Value *out, Value call);   // path (text)
Value *bind_rename(Value *out, Value call);   // old path, new path (texts)
Value *bind_tmpnam(Value *out, Value call);   // buffer of 260 bytes or 0
