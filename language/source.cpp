// source.cpp - reading program texts, the bracket and comma validator, the
// whitespace normaliser, the bracket matcher and the top-level searches.
//
// Every scan here is a loop over byte positions with explicit counters or
// stacks, never a native call per nesting level, so texts of any depth and
// length are handled in linear time and constant native stack.
//
// Robustness: the validator accepts any bytes. The other operations are
// normally given validated text; on text whose brackets do not balance they
// give some result but never read outside the text and never fail:
// match_bracket answers text->length for an opener without partner and -1
// for a closer without partner (both outside the text, so no caller can
// take them for a partner), and the searches and the splitting clamp every
// position to the text.
#include "language/source.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "runtime/message_text.h"

namespace {

// Bytes are looked up in 256-entry tables built once.
struct ByteSet {
  bool has[256];
};

ByteSet make_byte_set(const uint8_t *p, int64_t n) {
  ByteSet s;
  memset(s.has, 0, sizeof s.has);
  for (int64_t i = 0; i < n; i++) s.has[p[i]] = true;
  return s;
}

const ByteSet &infix_set() {
  static const ByteSet s = [] {
    const char *chars = "\n #%&'*+,-./:;<=>?@\\^|";
    return make_byte_set((const uint8_t *)chars, (int64_t)strlen(chars));
  }();
  return s;
}

inline bool is_space(uint8_t c) { return c == ' ' || c == '\n'; }
inline bool is_opener(uint8_t c) { return c == '(' || c == '[' || c == '{'; }
inline bool is_closer(uint8_t c) { return c == ')' || c == ']' || c == '}'; }

// The opener of the same kind as closer c.
uint8_t opener_of(uint8_t c) {
  return c == ')' ? '(' : c == ']' ? '[' : '{';
}

// The unary characters of the grammar.
inline bool is_unary_char(uint8_t c) {
  return c == '~' || c == '!' || c == '"' || c == '$' || c == '`';
}

// Forward over a bracket text from the '[' at x: the position of the ']'
// that closes it, or n when none does. Only '[' and ']' count inside.
int64_t skip_bracket_text_forward(const uint8_t *d, int64_t n, int64_t x) {
  int64_t depth = 0;
  for (int64_t i = x; i < n; i++) {
    if (d[i] == '[') {
      depth++;
    } else if (d[i] == ']') {
      if (--depth == 0) return i;
    }
  }
  return n;
}

// Backward over a bracket text from the ']' at x: the position of the '['
// that opens it, or -1 when none does.
int64_t skip_bracket_text_backward(const uint8_t *d, int64_t x) {
  int64_t depth = 0;
  for (int64_t i = x; i >= 0; i--) {
    if (d[i] == ']') {
      depth++;
    } else if (d[i] == '[') {
      if (--depth == 0) return i;
    }
  }
  return -1;
}

// Whether the "(" at position i opens a call list: exactly when the
// parser reads that group as a token after another token of the same
// juxtaposition. A group is the first token of its juxtaposition (and so
// is read as a plain group) when it starts the text, or follows a byte at
// which the parser has cut: an infix character (every operator level's
// characters, the comma of a list or definition, and the whitespace that
// normalisation turns into the application space or drops next to such
// bytes), "(" (start of a group), "{" (start of a wing item), "}" (after a
// strict let's wing the body begins) or a unary character (the operand of
// a unary run begins after it). Any other byte before it ends a token
// (name, number, lone byte, ")" or "]"), so the group is a call list.
bool opens_call_list(const uint8_t *d, int64_t i) {
  if (i == 0) return false;
  uint8_t b = d[i - 1];
  if (infix_set().has[b]) return false;
  if (b == '(' || b == '{' || b == '}') return false;
  if (is_unary_char(b)) return false;
  return true;
}

// Fills the "match" report of a bracket without partner at x.
void report_dangling(ErrorReport &report, const char *side, uint8_t c,
                     int64_t x) {
  ByteString say = make_bytes("Dangling ");
  append_cstring(say, side);
  append_cstring(say, bracket_word(c));
  append_cstring(say, " at [");
  append_bytes(say, format_position(x));
  append_cstring(say, "].");
  set_report_field(report.say, say);
  set_report_field(report.kind, make_bytes("match"));
  set_report_field(report.vip, format_position(x));
}

// Fills the "match" report of the opener at o closed by a closer of
// another kind at c.
void report_mismatch(ErrorReport &report, uint8_t open, int64_t o,
                     uint8_t close, int64_t c) {
  ByteString say = make_bytes("'");
  append_bytes(say, make_bytes_of_char(open));
  append_cstring(say, "' at [");
  append_bytes(say, format_position(o));
  append_cstring(say, "] doesn't fit '");
  append_bytes(say, make_bytes_of_char(close));
  append_cstring(say, "' at [");
  append_bytes(say, format_position(c));
  append_cstring(say, "].");
  set_report_field(report.say, say);
  set_report_field(report.kind, make_bytes("match"));
  set_report_field(report.vip, format_position(o));
  set_report_field(report.tip, format_position(c));
}

// Fills the "comma" report of the comma at k.
void report_comma(ErrorReport &report, int64_t k) {
  ByteString say = make_bytes("Comma at [");
  append_bytes(say, format_position(k));
  append_cstring(say, "] is not part of a valid call list.");
  set_report_field(report.say, say);
  set_report_field(report.kind, make_bytes("comma"));
  set_report_field(report.vip, format_position(k));
}

// Pass 1, left to right: every bracket has a partner of its own kind.
// Inside a bracket text (top of the stack a '[') only '[' and ']' count.
bool check_bracket_pass(const uint8_t *d, int64_t n, ErrorReport &report,
                        int64_t *position) {
  std::vector<int64_t> open;
  for (int64_t i = 0; i < n; i++) {
    uint8_t c = d[i];
    if (!open.empty() && d[open.back()] == '[') {
      if (c == '[') {
        open.push_back(i);
      } else if (c == ']') {
        open.pop_back();
      }
      continue;
    }
    if (is_opener(c)) {
      open.push_back(i);
    } else if (is_closer(c)) {
      if (open.empty()) {
        report_dangling(report, "right-", c, i);
        *position = i;
        return false;
      }
      int64_t o = open.back();
      if (d[o] != opener_of(c)) {
        report_mismatch(report, d[o], o, c, i);
        *position = o;
        return false;
      }
      open.pop_back();
    }
  }
  if (!open.empty()) {
    int64_t o = open.back();
    report_dangling(report, "left-", d[o], o);
    *position = o;
    return false;
  }
  return true;
}

// Pass 2, right to left over balanced text: a group holding a comma at its
// own top level must be a call list. The stack holds the positions of the
// pending ")" and "}" and, above a ")", the leftmost comma seen so far in
// that group.
bool check_comma_pass(const uint8_t *d, int64_t n, ErrorReport &report,
                      int64_t *position) {
  std::vector<int64_t> stack;
  for (int64_t i = n - 1; i >= 0; i--) {
    uint8_t c = d[i];
    switch (c) {
    case ']': {
      // The bracket text is passed over whole.
      int64_t o = skip_bracket_text_backward(d, i);
      brem_assert(o >= 0);
      i = o;
      break;
    }
    case ')':
    case '}':
      stack.push_back(i);
      break;
    case ',':
      if (stack.empty() || d[stack.back()] == '}') break; // definition, wing
      if (d[stack.back()] == ',') {
        stack.back() = i; // keep the leftmost comma of the group
      } else {
        stack.push_back(i);
      }
      break;
    case '{':
      brem_assert(!stack.empty() && d[stack.back()] == '}');
      stack.pop_back();
      break;
    case '(':
      brem_assert(!stack.empty());
      if (d[stack.back()] == ',') {
        int64_t k = stack.back();
        if (!opens_call_list(d, i)) {
          report_comma(report, k);
          *position = k;
          return false;
        }
        stack.pop_back();
      }
      brem_assert(!stack.empty() && d[stack.back()] == ')');
      stack.pop_back();
      break;
    default:
      break;
    }
  }
  brem_assert(stack.empty());
  return true;
}

} // namespace

// ---------------------------------------------------------------- reading

ByteString read_source_stream(FILE *f, bool *failed, int64_t limit) {
  brem_assert(f != nullptr && failed != nullptr);
  brem_assert(limit >= 0 && limit <= SOURCE_TEXT_LIMIT);
  // A regular file tells its size: one too long is refused unread.
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > limit) {
    *failed = true;
    return make_bytes_of_length(0);
  }
  // The bytes gather in blocks of 1 MiB, so that nothing is copied until
  // the whole text is known to fit.
  constexpr int64_t BLOCK = int64_t(1) << 20;
  std::vector<std::unique_ptr<char[]>> blocks;
  int64_t length = 0;
  for (;;) {
    if (length == limit) {
      // At the limit: one byte more makes the text too long.
      char extra;
      if (fread(&extra, 1, 1, f) == 1 || ferror(f)) *failed = true;
      break;
    }
    int64_t in_block = length % BLOCK;
    if (in_block == 0 && (int64_t)blocks.size() * BLOCK == length)
      blocks.emplace_back(new char[(size_t)std::min(BLOCK, limit - length)]);
    size_t want = (size_t)std::min({int64_t(4095), BLOCK - in_block, limit - length});
    size_t got = fread(blocks.back().get() + in_block, 1, want, f);
    length += (int64_t)got;
    if (ferror(f)) {
      // A directory or an I/O error: the text is incomplete.
      *failed = true;
      break;
    }
    if (got == 0) break;
  }
  if (*failed) return make_bytes_of_length(0);
  ByteString text = make_bytes_of_length(length);
  for (int64_t at = 0; at < length; at += BLOCK)
    memcpy(text->data + at, blocks[(size_t)(at / BLOCK)].get(), (size_t)std::min(BLOCK, length - at));
  return text;
}

ByteString read_source_file(const char *path) {
  brem_assert(path != nullptr);
  FILE *f = fopen(path, "rb");
  brem_assert(f != nullptr);
  bool failed = false;
  ByteString text = read_source_stream(f, &failed);
  // A caller reading by name has tested the file; a text cut short by a
  // read error is never handed on.
  brem_assert(!failed);
  brem_assert(fclose(f) == 0);
  return text;
}

// ------------------------------------------------------------- validation

bool check_brackets(ByteString text, ErrorReport &report, int64_t *position) {
  brem_assert(text != nullptr && position != nullptr);
  const uint8_t *d = text->data;
  int64_t n = text->length;
  bool ok = check_bracket_pass(d, n, report, position) &&
            check_comma_pass(d, n, report, position);
  release_bytes(text);
  return ok;
}

// ---------------------------------------------------------- normalisation

ByteString normalize_source(ByteString text) {
  brem_assert(text != nullptr);
  const uint8_t *d = text->data;
  int64_t lo = 0, hi = text->length;
  while (lo < hi && is_space(d[lo])) lo++;
  while (hi > lo && is_space(d[hi - 1])) hi--;
  const ByteSet &infix = infix_set();
  std::string out;
  out.reserve((size_t)(hi - lo));
  int64_t i = lo;
  while (i < hi) {
    uint8_t c = d[i];
    if (c == '[') {
      // A bracket text is copied unchanged; without partner, the rest is.
      int64_t e = skip_bracket_text_forward(d, hi, i);
      int64_t end = e < hi ? e + 1 : hi;
      out.append((const char *)d + i, (size_t)(end - i));
      i = end;
    } else if (!is_space(c)) {
      out.push_back((char)c);
      i++;
    } else {
      // A run of whitespace strictly inside the trimmed text: it stays as
      // one space only between two operands, else it is dropped.
      int64_t j = i;
      while (j < hi && is_space(d[j])) j++;
      uint8_t p = d[i - 1], q = d[j];
      bool keep = !infix.has[p] && p != '(' && p != '{' && p != '}' &&
                  !infix.has[q] && q != ')' && q != '}' && q != '{';
      if (keep) out.push_back(' ');
      i = j;
    }
  }
  release_bytes(text);
  return make_bytes_from(out.data(), (int64_t)out.size());
}

ByteString abbreviate_source(ByteString text) {
  return abbreviate_balanced(normalize_source(text));
}

// -------------------------------------------------------------- matching

int64_t match_bracket(const ByteString &text, int64_t x) {
  brem_assert(text != nullptr);
  brem_assert(x >= 0 && x < text->length);
  const uint8_t *d = text->data;
  int64_t n = text->length;
  uint8_t c = d[x];
  if (c == '[') return skip_bracket_text_forward(d, n, x);
  if (c == ']') return skip_bracket_text_backward(d, x);
  if (c == '(' || c == '{') {
    // "(" and "{" alike open, ")" and "}" alike close; bracket texts are
    // passed over whole.
    int64_t depth = 1;
    for (int64_t i = x + 1; i < n; i++) {
      uint8_t b = d[i];
      if (b == '[') {
        i = skip_bracket_text_forward(d, n, i);
      } else if (b == '(' || b == '{') {
        depth++;
      } else if (b == ')' || b == '}') {
        if (--depth == 0) return i;
      }
    }
    return n;
  }
  if (c == ')' || c == '}') {
    int64_t depth = 1;
    for (int64_t i = x - 1; i >= 0; i--) {
      uint8_t b = d[i];
      if (b == ']') {
        i = skip_bracket_text_backward(d, i);
      } else if (b == ')' || b == '}') {
        depth++;
      } else if (b == '(' || b == '{') {
        if (--depth == 0) return i;
      }
    }
    return -1;
  }
  return x;
}

// ------------------------------------------------------ top-level search

PositionList find_top_level(const ByteString &text, const char *set) {
  brem_assert(text != nullptr && set != nullptr);
  ByteSet wanted = make_byte_set((const uint8_t *)set, (int64_t)strlen(set));
  const uint8_t *d = text->data;
  int64_t n = text->length;
  PositionList list;
  int64_t x = 0;
  while (x < n) {
    uint8_t c = d[x];
    if (wanted.has[c]) list.positions.push_back(x);
    if (is_opener(c)) {
      // The whole group, wing or bracket text is passed over (to the end
      // of the text when it has no partner).
      x = match_bracket(text, x) + 1;
    } else {
      x++;
    }
  }
  return list;
}

void free_position_list(PositionList &list) {
  list.positions.clear();
  list.positions.shrink_to_fit();
  list.head = 0;
}

bool position_list_empty(const PositionList &list) {
  return list.head >= list.positions.size();
}

ByteString pop_tail_segment(PositionList &list, const ByteString &text) {
  brem_assert(text != nullptr);
  brem_assert(!position_list_empty(list));
  int64_t n = text->length;
  int64_t p = list.positions[list.head++];
  int64_t start = p + 1;
  if (start < 0) start = 0;
  if (start > n) start = n;
  int64_t end = position_list_empty(list) ? n : list.positions[list.head];
  if (end > n) end = n;
  if (end < start) end = start;
  return slice_bytes(text, start, end - start);
}

ByteString pop_head_segment(PositionList &list, const ByteString &text) {
  brem_assert(text != nullptr);
  brem_assert(!position_list_empty(list));
  int64_t n = text->length;
  int64_t p = list.positions.back();
  list.positions.pop_back();
  if (p > n) p = n;
  if (p < 0) p = 0;
  int64_t start = 0;
  if (!position_list_empty(list)) {
    int64_t q = list.positions.back();
    if (q >= 0 && q < n) {
      // After the whole group when q holds an opener.
      int64_t m = match_bracket(text, q);
      start = (m > q ? m : q) + 1;
    } else {
      start = q + 1;
    }
  }
  if (start < 0) start = 0;
  if (start > p) start = p;
  return slice_bytes(text, start, p - start);
}

int64_t find_first_top_level(int64_t start, const ByteString &text,
                             const ByteString &set) {
  brem_assert(text != nullptr && set != nullptr);
  brem_assert(start >= 0);
  ByteSet wanted = make_byte_set(set->data, set->length);
  const uint8_t *d = text->data;
  int64_t n = text->length;
  int64_t depth = 0;
  for (int64_t i = start; i < n; i++) {
    uint8_t c = d[i];
    if (depth == 0 && wanted.has[c]) return i;
    if (c == '[') {
      i = skip_bracket_text_forward(d, n, i);
    } else if (c == '(' || c == '{') {
      depth++;
    } else if (c == ')' || c == '}') {
      depth--;
    }
  }
  return -1;
}

// ------------------------------------------------------------ byte classes

bool is_infix_char(uint8_t c) { return infix_set().has[c]; }

const char *bracket_word(uint8_t c) {
  switch (c) {
  case '(':
  case ')':
    return "parenthesis";
  case '[':
  case ']':
    return "bracket";
  case '{':
  case '}':
    return "wing";
  default:
    brem_assert(false);
    return nullptr;
  }
}
