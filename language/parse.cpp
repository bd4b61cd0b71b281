// parse.cpp - the operator-precedence parser (see parse.h for the grammar).
//
// Representation: the text of one parse_expression call is kept whole in a
// ParseText together with its bracket partner table, computed once in one
// pass with a stack: partner[i] is the position of the bracket that closes
// (or opens) the one at i, and i itself for every other byte. Groups "()"
// and wings "{}" count alike; inside a bracket text "[...]" only "[" and
// "]" nest, so bracket texts are opaque to groups. A bracket without a
// partner (only in text that did not pass the validator) is an ordinary
// byte. Every level works on a View [lo, hi) of that text and cuts it at
// the top-level positions of its own characters, passing over a bracket
// and its contents in one step, so each level scans its view once whatever
// the nesting depth.
//
// Invariant: every view is cut at top-level positions of its parent view,
// so a bracket opened inside a view is closed inside it; jumps are still
// clamped to the view, so no input makes the parser leave its text.
#include "language/parse.h"

#include <vector>

namespace {

struct ParseText {
  const uint8_t *bytes;
  int64_t length;
  std::vector<int64_t> partner;
  SharedAtoms *atoms = nullptr; // null: every token gets an atom of its own
};

struct View {
  int64_t lo;
  int64_t hi; // lo <= hi; bytes[lo..hi) belong to the view
};

// ------------------------------------------------------------ byte classes

enum ByteKind : uint8_t { LONE_BYTE, NAME_BYTE, DIGIT_BYTE, SPECIAL_BYTE };

constexpr int LOOSEST_LEVEL = 1;
constexpr int TIGHTEST_BINARY_LEVEL = 8;

struct ByteClasses {
  uint8_t kind[256];
  uint8_t level[256]; // binary operator level 1..8, 0 for none
  bool unary[256];
};

constexpr ByteClasses make_byte_classes() {
  ByteClasses k{};
  for (int c = 0; c < 256; c++) {
    k.kind[c] = LONE_BYTE;
    k.level[c] = 0;
    k.unary[c] = false;
  }
  for (int c = 'a'; c <= 'z'; c++) k.kind[c] = NAME_BYTE;
  k.kind[(uint8_t)'_'] = NAME_BYTE;
  for (int c = '0'; c <= '9'; c++) k.kind[c] = DIGIT_BYTE;
  const char *special = "~!@#$%^&*<>-|+/=\\.`'\":;?(){},[] \n";
  for (const char *p = special; *p; p++) k.kind[(uint8_t)*p] = SPECIAL_BYTE;
  const char *levels[9] = {"",   ";\\{", "?",    "&|",  "=<>#",
                           "@ ", "+-:.", "*/%'", "^"};
  for (int l = 1; l <= 8; l++)
    for (const char *p = levels[l]; *p; p++) k.level[(uint8_t)*p] = (uint8_t)l;
  for (const char *p = "~!\"$`"; *p; p++) k.unary[(uint8_t)*p] = true;
  return k;
}

constexpr ByteClasses CLASSES = make_byte_classes();

// Levels 1, 3, 4 and 8 nest to the right, 2, 5, 6 and 7 to the left.
constexpr bool RIGHT_NESTED[9] = {false, true,  false, true, true,
                                  false, false, false, true};

inline bool is_unary(uint8_t c) { return CLASSES.unary[c]; }
inline bool is_name_byte(uint8_t c) { return CLASSES.kind[c] == NAME_BYTE; }
inline bool is_digit_byte(uint8_t c) { return CLASSES.kind[c] == DIGIT_BYTE; }
inline bool is_lone_byte(uint8_t c) { return CLASSES.kind[c] == LONE_BYTE; }

// ------------------------------------------------------------ brackets

// Fills t.partner in one pass with a stack of open positions.
void match_all_brackets(ParseText &t) {
  t.partner.resize((size_t)t.length);
  for (int64_t i = 0; i < t.length; i++) t.partner[(size_t)i] = i;
  std::vector<int64_t> open;
  for (int64_t i = 0; i < t.length; i++) {
    uint8_t c = t.bytes[i];
    bool in_bracket_text = !open.empty() && t.bytes[open.back()] == '[';
    if (in_bracket_text) {
      if (c == '[') {
        open.push_back(i);
      } else if (c == ']') {
        t.partner[(size_t)open.back()] = i;
        t.partner[(size_t)i] = open.back();
        open.pop_back();
      }
      continue;
    }
    if (c == '(' || c == '{' || c == '[') {
      open.push_back(i);
    } else if ((c == ')' || c == '}') && !open.empty()) {
      t.partner[(size_t)open.back()] = i;
      t.partner[(size_t)i] = open.back();
      open.pop_back();
    }
  }
}

// The last position of the bracket (or byte) starting at i inside v: the
// partner of an opener, i for every other byte.
inline int64_t skip_end(const ParseText &t, int64_t i, View v) {
  int64_t j = t.partner[(size_t)i];
  return (j > i && j < v.hi) ? j : i;
}

// The top-level positions of v whose byte satisfies pred, ascending.
template <class Pred>
std::vector<int64_t> top_level_positions(const ParseText &t, View v,
                                         Pred pred) {
  std::vector<int64_t> found;
  for (int64_t i = v.lo; i < v.hi; i = skip_end(t, i, v) + 1)
    if (pred(t.bytes[i])) found.push_back(i);
  return found;
}

// Bit l set when a byte of binary level l lies at the top level of v.
uint32_t top_level_mask(const ParseText &t, View v) {
  uint32_t mask = 0;
  for (int64_t i = v.lo; i < v.hi; i = skip_end(t, i, v) + 1)
    mask |= uint32_t(1) << CLASSES.level[t.bytes[i]];
  return mask & ~uint32_t(1);
}

// The first top-level position at or after start in v holding a unary
// character, or -1.
int64_t first_top_level_unary(const ParseText &t, int64_t start, View v) {
  for (int64_t i = start; i < v.hi; i = skip_end(t, i, v) + 1)
    if (is_unary(t.bytes[i])) return i;
  return -1;
}

// ------------------------------------------------------------ term nodes

// The atom of the n bytes at p (one reference): a new one, or the shared
// one of its text when the parse shares atoms.
Value bytes_atom(const ParseText &t, const uint8_t *p, int64_t n) {
  if (t.atoms) {
    std::string_view key((const char *)p, (size_t)n);
    auto it = t.atoms->find(key);
    if (it != t.atoms->end()) return copy_value(it->second);
    Node *a = make_atom_raw(p, n);
    retain_node(a);
    t.atoms->emplace(std::string(key), copy_value(a));
    return a;
  }
  Node *a = make_atom_raw(p, n);
  retain_node(a);
  return a;
}

Value byte_atom(const ParseText &t, uint8_t c) { return bytes_atom(t, &c, 1); }

// The atom "}" of the empty text.
Value empty_text_atom(const ParseText &t) { return byte_atom(t, '}'); }

// (f x)
inline Value apply(Value f, Value x) { return make_application(f, x); }

// ((c l) r)
inline Value infix(const ParseText &t, uint8_t c, Value l, Value r) {
  return make_application(make_application(byte_atom(t, c), l), r);
}

// ------------------------------------------------------------ the levels

Value parse_level(const ParseText &t, View v, int level);
Value parse_postfix(const ParseText &t, View v);

// A group, a call-list argument and a wing item start again at level 1.
inline Value parse_expression_view(const ParseText &t, View v) {
  return parse_level(t, v, LOOSEST_LEVEL);
}

// The inside of a wing: "," nested to the right, every item an expression.
// Kept out of line, as add_token, so that the frames of the levels that
// recurse per nesting stay small.
[[gnu::noinline]] Value parse_comma_list(const ParseText &t, View v) {
  std::vector<int64_t> commas =
      top_level_positions(t, v, [](uint8_t c) { return c == ','; });
  if (commas.empty()) return parse_expression_view(t, v);
  Value result = parse_expression_view(t, View{commas.back() + 1, v.hi});
  for (size_t j = commas.size(); j-- > 0;) {
    int64_t start = j > 0 ? commas[j - 1] + 1 : v.lo;
    // a , rest  =>  ((, a) rest)
    result = infix(t, ',', parse_expression_view(t, View{start, commas[j]}),
                   result);
  }
  return result;
}

// Levels 1 to 8 (parse_expression, parse_query_level, parse_logic_level,
// parse_compare_level, parse_apply_level, parse_sum_level,
// parse_product_level, parse_power_level): one procedure. A level with none
// of its characters at top level hands the view to the next tighter level
// in this loop, without a native call; level 9 is parse_postfix.
Value parse_level(const ParseText &t, View v, int level) {
  brem_assert(level >= LOOSEST_LEVEL && level <= TIGHTEST_BINARY_LEVEL + 1);
  brem_assert(v.lo <= v.hi);
  uint32_t mask = top_level_mask(t, v) & ~((uint32_t(1) << level) - 1);
  if (mask == 0) return parse_postfix(t, v);
  int l = __builtin_ctz(mask);
  std::vector<int64_t> ops = top_level_positions(
      t, v, [l](uint8_t c) { return CLASSES.level[c] == l; });
  brem_assert(!ops.empty());
  if (!RIGHT_NESTED[l]) {
    // a c1 b c2 d  =>  ((c2 ((c1 a) b)) d); a space makes (a b).
    Value result = parse_level(t, View{v.lo, ops[0]}, l + 1);
    for (size_t j = 0; j < ops.size(); j++) {
      int64_t end = j + 1 < ops.size() ? ops[j + 1] : v.hi;
      Value right = parse_level(t, View{ops[j] + 1, end}, l + 1);
      uint8_t c = t.bytes[ops[j]];
      result = c == ' ' ? apply(result, right) : infix(t, c, result, right);
    }
    return result;
  }
  // a c1 b c2 d  =>  ((c1 a) ((c2 b) d)); a wing "{V}" between L and R
  // makes ((({ L) V) R). Each operand starts after the previous operator,
  // which for "{" means after its whole wing.
  Value result = parse_level(t, View{skip_end(t, ops.back(), v) + 1, v.hi},
                             l + 1);
  for (size_t j = ops.size(); j-- > 0;) {
    int64_t p = ops[j];
    int64_t start = j > 0 ? skip_end(t, ops[j - 1], v) + 1 : v.lo;
    Value left = parse_level(t, View{start, p}, l + 1);
    uint8_t c = t.bytes[p];
    if (c == '{') {
      int64_t close = skip_end(t, p, v);
      View inside{p + 1, close > p ? close : p + 1};
      // L{V}R  =>  ((({ L) V) R)
      result = apply(infix(t, '{', left, parse_comma_list(t, inside)), result);
    } else {
      result = infix(t, c, left, result);
    }
  }
  return result;
}

Value parse_juxtaposition(const ParseText &t, View v);

// Level 11, one piece: c1 c2 ... ck X  =>  (c1 (c2 (... (ck X)))).
Value parse_unary_run(const ParseText &t, View v, int64_t run_end) {
  Value result = parse_juxtaposition(t, View{run_end, v.hi});
  for (int64_t i = run_end; i-- > v.lo;)
    result = apply(byte_atom(t, t.bytes[i]), result);
  return result;
}

// Level 11: head run1 X1 run2 X2 ...  =>  ((head (run1 X1)) (run2 X2)) ...
Value parse_unary_runs(const ParseText &t, View v) {
  int64_t run = first_top_level_unary(t, v.lo, v);
  if (run < 0) return parse_juxtaposition(t, v);
  Value result = parse_juxtaposition(t, View{v.lo, run});
  while (run >= 0) {
    int64_t run_end = run;
    while (run_end < v.hi && is_unary(t.bytes[run_end])) run_end++;
    int64_t next = first_top_level_unary(t, run_end, v);
    int64_t piece_end = next < 0 ? v.hi : next;
    result = apply(result, parse_unary_run(t, View{run, piece_end}, run_end));
    run = next;
  }
  return result;
}

// Level 10: c1 c2 ... ck X  =>  (c1 (c2 (... (ck X)))), the first outermost.
Value parse_prefix(const ParseText &t, View v) {
  int64_t start = v.lo;
  while (start < v.hi && is_unary(t.bytes[start])) start++;
  Value result = start < v.hi ? parse_unary_runs(t, View{start, v.hi})
                              : empty_text_atom(t);
  for (int64_t i = start; i-- > v.lo;)
    result = apply(byte_atom(t, t.bytes[i]), result);
  return result;
}

// Level 9: X c1 c2 ... ck  =>  (ck (... (c2 (c1 X)))), the last outermost.
// The empty text is "}".
Value parse_postfix(const ParseText &t, View v) {
  int64_t end = v.hi;
  while (end > v.lo && is_unary(t.bytes[end - 1])) end--;
  Value result = end > v.lo ? parse_prefix(t, View{v.lo, end})
                            : empty_text_atom(t);
  for (int64_t i = end; i < v.hi; i++)
    result = apply(byte_atom(t, t.bytes[i]), result);
  return result;
}

// True when the view is one group "(...)" whose partner closes it.
inline bool is_whole_group(const ParseText &t, View v) {
  return v.hi - v.lo >= 2 && t.bytes[v.lo] == '(' &&
         t.partner[(size_t)v.lo] == v.hi - 1;
}

// Level 13, one non-empty token. A number, a name or a bracket text is the
// atom of the whole token; a group is its inside ("()" is "}"); otherwise
// the token is one byte, and a NUL is the one-newline atom (the empty
// array). Only in text the validator rejects: a longer token of that last
// kind (a lone byte with stray special bytes) is the atom of all its
// bytes, its first byte read as above, and a "(" without partner reads as
// an empty group, so that no token ever becomes a byte-text atom.
Value parse_atom(const ParseText &t, View v) {
  brem_assert(v.lo < v.hi);
  uint8_t c = t.bytes[v.lo];
  if (is_digit_byte(c) || is_name_byte(c) || c == '[')
    return bytes_atom(t, t.bytes + v.lo, v.hi - v.lo);
  if (c == '(') {
    // (X)  =>  X
    if (is_whole_group(t, v))
      return parse_expression_view(t, View{v.lo + 1, v.hi - 1});
    return parse_expression_view(t, View{v.lo + 1, v.hi});
  }
  if (c != 0) return bytes_atom(t, t.bytes + v.lo, v.hi - v.lo);
  Node *a = make_atom_raw(t.bytes + v.lo, v.hi - v.lo);
  atom_chars(a)[0] = '\n';
  retain_node(a);
  return a;
}

// Adds one token after the first: a group is a call list, applied to
// each of its comma-separated arguments in turn; f(a,b) => ((f a) b), and
// an empty argument is "}". Any other token t gives (result t).
[[gnu::noinline]] Value add_token(const ParseText &t, Value result,
                                  View token) {
  if (!is_whole_group(t, token)) return apply(result, parse_atom(t, token));
  View inside{token.lo + 1, token.hi - 1};
  std::vector<int64_t> commas =
      top_level_positions(t, inside, [](uint8_t c) { return c == ','; });
  int64_t start = inside.lo;
  for (size_t j = 0; j <= commas.size(); j++) {
    int64_t end = j < commas.size() ? commas[j] : inside.hi;
    result = apply(result, parse_expression_view(t, View{start, end}));
    start = end + 1;
  }
  return result;
}

// A token boundary before top-level position i (i > lo of its view).
inline bool is_token_boundary(const uint8_t *b, int64_t i) {
  uint8_t before = b[i - 1], c = b[i];
  return before == ')' || before == ']' || c == '(' || c == '[' ||
         (is_name_byte(c) && !is_name_byte(before)) ||
         (is_digit_byte(c) && !is_digit_byte(before)) || is_lone_byte(c);
}

// Level 12: t1 t2 t3 ...  =>  ((t1 t2) t3) ..., groups after the first
// token read as call lists.
Value parse_juxtaposition(const ParseText &t, View v) {
  if (v.lo == v.hi) return empty_text_atom(t);
  Value result = nullptr;
  int64_t token = v.lo;
  for (int64_t i = skip_end(t, v.lo, v) + 1; i < v.hi;
       i = skip_end(t, i, v) + 1) {
    if (!is_token_boundary(t.bytes, i)) continue;
    View piece{token, i};
    result = result ? add_token(t, result, piece) : parse_atom(t, piece);
    token = i;
  }
  View last{token, v.hi};
  return result ? add_token(t, result, last) : parse_atom(t, last);
}

} // namespace

namespace {

Value parse_text(ByteString text, SharedAtoms *atoms) {
  brem_assert(text != nullptr);
  ParseText t;
  t.bytes = text->data;
  t.length = text->length;
  t.atoms = atoms;
  match_all_brackets(t);
  Value term = parse_expression_view(t, View{0, t.length});
  release_bytes(text);
  return term;
}

} // namespace

Value parse_expression(ByteString text) { return parse_text(text, nullptr); }

Value parse_expression_sharing_atoms(ByteString text, SharedAtoms &atoms) {
  return parse_text(text, &atoms);
}
