// debug_log.h - the debug log: lines appended, best effort, to one fixed
// file, /tmp/both.bug.
//
// The log never disturbs the caller: a missing folder, a file that does not
// open and a failing write or close are ignored, and errno is left as it
// was.
#pragma once

#include "runtime/byte_string.h"

// Appends one line (ending in "\n") to /tmp/both.bug; failures to open or
// write are ignored.
void append_debug_log(ByteString line);
// Appends the line to the file at path, the log's way: a symlink there is
// not followed, a new file gets mode 0644 (less the umask), the open never
// blocks (a FIFO without a reader fails to open), and only a regular file
// is written (a FIFO with a reader, a device are left alone). Failures are
// ignored. The line must end in "\n" (asserted after the write).
void append_log_line(const char *path, ByteString line);
