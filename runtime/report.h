// report.h - the error report: five text fields, its text form, its value
// form and the console banner.
//
// Fields in order: say (message), kind (error word; "check" means no
// error), vip (where), tip (what), way (set by road). The record owns one
// reference to each field.
//
// Text form: "['" then, per field, "[\"" field "]", then "]". A field
// whose square brackets do not balance cannot be cut out again by bracket
// matching; such a field is written "[!" with every '[' as "[q]" and every
// ']' as "[r]", so the whole form stays one balanced bracket text and every
// report survives the round trip. Balanced fields are written as they are.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/node.h"

struct ErrorReport {
  ByteString say;
  ByteString kind;
  ByteString vip;
  ByteString tip;
  ByteString way;
};

ErrorReport make_error_report();
ErrorReport copy_error_report(const ErrorReport &source);
void assign_error_report(ErrorReport &target, const ErrorReport &source);
void destroy_error_report(ErrorReport &report);
bool report_is_check(const ErrorReport &report);
// Sets one field, releasing the old text (the new one is consumed).
void set_report_field(ByteString &field, ByteString text);

ByteString serialize_error_report(ErrorReport report);
ErrorReport parse_error_report(ByteString text);
Value make_error_value(ErrorReport report);
ByteString build_error_banner(ErrorReport report);
ByteString render_for_console(ByteString field);
// Five digits of the digit alphabet; 2^30 gives "!!!!!" (and so does any
// larger position, which no report can otherwise show).
ByteString format_position(int64_t n);
