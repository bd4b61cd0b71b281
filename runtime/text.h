// text.h - message texts, internal failures, the debug log and small
// number functions.
//
// Texts placed in report fields are cut to at most 72 bytes; the balanced
// abbreviations close every bracket they leave open.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"

ByteString shorten_text(ByteString text);
ByteString abbreviate_balanced(ByteString text);
ByteString abbreviate_without_braces(ByteString text);
ByteString escape_bytes(ByteString text);
// Writes "REDVFAIL: <code>\n" on standard output, then the assertion.
[[noreturn]] void redv_fail_at(const char *code, const char *file, int line);
#define redv_fail(code) redv_fail_at((code), __FILE__, __LINE__)
// Appends one line (ending in "\n") to /tmp/both.bug; failures to open or
// write are ignored.
void append_debug_log(ByteString line);
// Appends the line to the file at path, the log's way: a symlink there is
// not followed, a new file gets mode 0644 (less the umask), the open never
// blocks (a FIFO without a reader fails to open), and only a regular file
// is written (a FIFO with a reader, a device are left alone). Failures are
// ignored. The line must end in "\n" (asserted after the write).
void append_log_line(const char *path, ByteString line);
ByteString format_int(int64_t n);
int bit_length(int64_t n);
ByteString make_bracket_name(uint64_t n);
uint64_t integer_sqrt(uint64_t n);
uint64_t set_word_bit(int64_t n, int flag, uint64_t word);
