// report.cpp - error reports: the record, its text form and value form, the
// console banner and text positions.
//
// Text form: "['" then for each of say, kind, vip, tip, way one field and
// then "]". A field whose square brackets balance (the depth over '[' and
// ']' never drops below zero and ends at zero) is "[\"" + bytes + "]". Any
// other field is "[!" + bytes + "]" with each '[' written "[q]" and each
// ']' written "[r]". The whole form is therefore one balanced bracket text,
// and the byte after a field's '[' tells how its bytes are written.
//
// Reading the form never trusts it: every position is checked against the
// length, a field without its closing ']' runs to the end of the text, and
// whatever fields are missing keep the values of a new report.
#include "runtime/report.h"

#include <cstring>

#include "runtime/base64_digits.h"
#include "runtime/rope.h"

namespace {


void rope_buffer_cstring(RopeBuffer &b, const char *s) {
  for (; *s; s++) rope_buffer_byte(b, (uint8_t)*s);
}

// Appends a whole text (kept by the caller) as its own leaf.
void rope_buffer_bytes(RopeBuffer &b, const ByteString &s) {
  rope_buffer_flush(b);
  b.rope = append_to_rope(b.rope, share_bytes(s));
}

// Whether the square brackets of the text balance: the depth never drops
// below zero and ends at zero.
bool brackets_balance(const ByteString &s) {
  int64_t depth = 0;
  for (int64_t i = 0; i < s->length; i++) {
    uint8_t c = s->data[i];
    if (c == '[') {
      depth++;
    } else if (c == ']') {
      if (depth == 0) return false;
      depth--;
    }
  }
  return depth == 0;
}

void serialize_field(RopeBuffer &b, const ByteString &field) {
  if (brackets_balance(field)) {
    rope_buffer_cstring(b, "[\"");
    rope_buffer_bytes(b, field);
    rope_buffer_byte(b, ']');
    return;
  }
  rope_buffer_cstring(b, "[!");
  for (int64_t i = 0; i < field->length; i++) {
    uint8_t c = field->data[i];
    if (c == '[')
      rope_buffer_cstring(b, "[q]");
    else if (c == ']')
      rope_buffer_cstring(b, "[r]");
    else
      rope_buffer_byte(b, c);
  }
  rope_buffer_byte(b, ']');
}

// Undoes the escaping of a "[!" field: "[q]" is '[' and "[r]" is ']'; any
// other byte (also a '[' of a damaged text) is taken as it is.
ByteString unescape_field(const uint8_t *p, int64_t n) {
  ByteString out = make_bytes_of_length(n);
  int64_t k = 0;
  for (int64_t i = 0; i < n; i++) {
    if (p[i] == '[' && i + 2 < n && p[i + 2] == ']' &&
        (p[i + 1] == 'q' || p[i + 1] == 'r')) {
      out->data[k++] = p[i + 1] == 'q' ? '[' : ']';
      i += 2;
    } else {
      out->data[k++] = p[i];
    }
  }
  ByteString r = slice_bytes(out, 0, k);
  release_bytes(out);
  return r;
}

} // namespace

ErrorReport make_error_report() {
  ErrorReport r;
  r.say = make_bytes("");
  r.kind = make_bytes("");
  r.vip = make_bytes("");
  r.tip = make_bytes("");
  r.way = make_bytes("");
  set_report_field(r.kind, make_bytes("check"));
  return r;
}

ErrorReport copy_error_report(const ErrorReport &source) {
  ErrorReport r;
  r.say = share_bytes(source.say);
  r.kind = share_bytes(source.kind);
  r.vip = share_bytes(source.vip);
  r.tip = share_bytes(source.tip);
  r.way = share_bytes(source.way);
  return r;
}

// Field by field from say to way; assign_bytes retains the source before
// it releases the target, so assigning a report to itself is safe.
void assign_error_report(ErrorReport &target, const ErrorReport &source) {
  assign_bytes(target.say, source.say);
  assign_bytes(target.kind, source.kind);
  assign_bytes(target.vip, source.vip);
  assign_bytes(target.tip, source.tip);
  assign_bytes(target.way, source.way);
}

// Releases way first and say last; the fields are left null.
void destroy_error_report(ErrorReport &report) {
  release_bytes(report.way);
  release_bytes(report.tip);
  release_bytes(report.vip);
  release_bytes(report.kind);
  release_bytes(report.say);
  report.way = report.tip = report.vip = report.kind = report.say = nullptr;
}

bool report_is_check(const ErrorReport &report) {
  return bytes_equal_cstring(report.kind, "check");
}

void set_report_field(ByteString &field, ByteString text) {
  brem_assert(text != nullptr);
  if (field) release_bytes(field);
  field = text;
}

ByteString serialize_error_report(ErrorReport report) {
  RopeBuffer b;
  rope_buffer_start(b);
  rope_buffer_cstring(b, "['");
  serialize_field(b, report.say);
  serialize_field(b, report.kind);
  serialize_field(b, report.vip);
  serialize_field(b, report.tip);
  serialize_field(b, report.way);
  rope_buffer_byte(b, ']');
  ByteString r = rope_buffer_finish(b);
  destroy_error_report(report);
  return r;
}

// Reads the fields from position 2 on. Each field must start with '[' at
// the position right after the previous one (the first at 2); its end is
// the ']' that brings the square-bracket depth back to zero, or the end of
// the text. A field "[]" is empty; otherwise the byte after '[' is '!' for
// an escaped field or (unchecked) the quote of a plain one. The first
// position that does not hold a '[' ends the reading.
ErrorReport parse_error_report(ByteString text) {
  ErrorReport r = make_error_report();
  ByteString *fields[5] = {&r.say, &r.kind, &r.vip, &r.tip, &r.way};
  const uint8_t *t = text->data;
  const int64_t n = text->length;
  int64_t q = 2;
  for (int f = 0; f < 5; f++) {
    if (q >= n || t[q] != '[') break;
    int64_t depth = 1, e = q + 1;
    for (; e < n; e++) {
      if (t[e] == '[') {
        depth++;
      } else if (t[e] == ']' && --depth == 0) {
        break;
      }
    }
    // Bytes q + 2 .. e - 1 (e may be n for an unterminated field).
    int64_t start = q + 2 < e ? q + 2 : e;
    bool escaped = q + 1 < e && t[q + 1] == '!';
    ByteString field = escaped ? unescape_field(t + start, e - start)
                               : make_bytes_from(t + start, e - start);
    set_report_field(*fields[f], field);
    if (e >= n) break;
    q = e + 1;
  }
  release_bytes(text);
  return r;
}

// The error value: (] text-form).
Value make_error_value(ErrorReport report) {
  Value form = atom_of_bytes(serialize_error_report(report));
  Value head = make_atom_value("]");
  return make_application(head, form);
}

ByteString build_error_banner(ErrorReport report) {
  RopeBuffer b;
  rope_buffer_start(b);
  rope_buffer_cstring(b, "                        /\\\n");
  rope_buffer_cstring(b, "\\/\\oh [");
  rope_buffer_bytes(b, report.kind);
  rope_buffer_cstring(b, "]     /\\   /  \\\n");
  rope_buffer_cstring(b, "/\\uck_________/\\_/  \\_/    \\_\n");
  struct Line {
    const char *label;
    const ByteString *field;
  };
  const Line lines[4] = {{" <way> ", &report.way},
                         {" <vip> ", &report.vip},
                         {" <tip> ", &report.tip},
                         {" <say> ", &report.say}};
  for (const Line &line : lines) {
    if ((*line.field)->length == 0) continue;
    rope_buffer_cstring(b, line.label);
    ByteString shown = render_for_console(share_bytes(*line.field));
    rope_buffer_bytes(b, shown);
    release_bytes(shown);
    rope_buffer_byte(b, '\n');
  }
  ByteString r = rope_buffer_finish(b);
  destroy_error_report(report);
  return r;
}

// Every byte becomes one visible character in a colour class:
//   0x00-0x1F, 0xFF  green, from the control table at (byte + 1) mod 256
//   0x20             green, a space
//   0x21-0x7E        plain, the byte itself
//   0x7F-0xA0        green, from the high table at byte - 0x7F
//   0xA1-0xFE        red, byte - 0x80
// A switch is written before each byte whose class differs from the one in
// force (plain at the start); a rendering that ends coloured ends "\e[m".
ByteString render_for_console(ByteString field) {
  static const char control_table[] = "]JABCDEFGHI,KLMNOPQRSTUVWXYZ(){}[_";
  static const char high_table[] = "~!@#$%^&*<>-|+/=\\.`'\":;?0123456789";
  static const char *const switches[3] = {"\x1b[m", "\x1b[32m", "\x1b[31m"};
  enum { PLAIN = 0, GREEN = 1, RED = 2 };
  RopeBuffer b;
  rope_buffer_start(b);
  int in_force = PLAIN;
  for (int64_t i = 0; i < field->length; i++) {
    uint8_t c = field->data[i];
    int cls;
    uint8_t shown;
    if (c < 0x20 || c == 0xFF) {
      cls = GREEN;
      shown = (uint8_t)control_table[(uint8_t)(c + 1)];
    } else if (c == 0x20) {
      cls = GREEN;
      shown = ' ';
    } else if (c < 0x7F) {
      cls = PLAIN;
      shown = c;
    } else if (c <= 0xA0) {
      cls = GREEN;
      shown = (uint8_t)high_table[c - 0x7F];
    } else {
      cls = RED;
      shown = (uint8_t)(c - 0x80);
    }
    if (cls != in_force) {
      rope_buffer_cstring(b, switches[cls]);
      in_force = cls;
    }
    rope_buffer_byte(b, shown);
  }
  if (in_force != PLAIN) rope_buffer_cstring(b, switches[PLAIN]);
  release_bytes(field);
  return rope_buffer_finish(b);
}

// Contract: n >= 0. Five digits of the digit alphabet, most significant
// first; 2^30 and beyond give "!!!!!".
ByteString format_position(int64_t n) {
  brem_assert(n >= 0);
  if (n >= (int64_t(1) << 30)) return make_bytes("!!!!!");
  char digits[6];
  for (int k = 4; k >= 0; k--) {
    digits[k] = DIGIT_ALPHABET[n % 64];
    n /= 64;
  }
  digits[5] = 0;
  return make_bytes(digits);
}
