// write_failure.h - how the process ends when its output cannot be written.
//
// A write that fails (a full disk, a closed pipe, a device that refuses
// it) is not an internal inconsistency: the output is lost, and that must
// not end as a success. The process ends with status 128 after one line on
// descriptor 2 naming the stream and the reason,
//   "Could not write standard output: No space left on device.\n"
// the reason left out when it is not known. No line is written when the
// stream's reader has gone (EPIPE: a pipeline stage that stops reading
// early is normal), but the status is still 128.
//
// Both the interpreter's own unbuffered streams and the exit-time check of
// the C streams end this way.
#pragma once

constexpr int STATUS_OUTPUT_FAILED = 128;

// Writes the line for a failed write on the stream called `name` ("standard
// output", ...) with the errno value `reason` (0: not known); nothing when
// the reason is EPIPE. Best effort: a failure of this write is ignored.
void write_output_failure_line(const char *name, int reason);

// Ends the process after a write on descriptor fd failed with `reason` (an
// errno value, 0 when not known): the C streams are flushed, so that what
// the program has written there still arrives where it can, the line is
// written (for a failure on descriptor 1 and any other but 2; a failure on
// descriptor 2 itself gets no line) and the process exits with status 128
// at once, without the exit-time functions. Safe to call from any thread.
[[noreturn]] void end_on_failed_write(int fd, int reason);
