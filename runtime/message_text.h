// message_text.h - the texts placed in report fields: shortening, the
// balanced abbreviations, the escaping of bytes and the decimal text of an
// integer.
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
ByteString format_int(int64_t n);
