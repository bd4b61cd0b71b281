// out_stream.h - the unbuffered output streams on standard output and the
// error stream.
//
// OutStream writes straight to a descriptor in chunks of 4096 bytes;
// output that cannot be written ends the process with status 128.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"

// Each write goes out in chunks of at most OUT_CHUNK bytes, one write call
// per chunk (and more only when the system takes part of a chunk, or a
// signal interrupts it; the write goes on with the rest). A write that
// fails ends the process (end_on_failed_write, runtime/write_failure.h):
// status 128, with one line on the error stream when standard output
// failed and its reader has not gone, none when the error stream failed.
struct OutStream {
  int32_t fd;
};
extern OutStream stdout_stream;
extern OutStream stderr_stream;

constexpr int64_t OUT_CHUNK = 4096;

OutStream &write_cstring(OutStream &s, const char *c);
OutStream &write_bytes(OutStream &s, ByteString b);
OutStream &write_raw(OutStream &s, const void *p, int64_t n);
OutStream &write_int(OutStream &s, int32_t n);
// As write_cstring in one go, but a failed write only ends the text early
// (answering false) and the process goes on: for the lines that announce
// an internal failure, which must still reach their assertion.
bool write_cstring_best_effort(OutStream &s, const char *c);
