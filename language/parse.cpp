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
//
// The levels are the grammar's functions turned inside out: a Request
// names one function and the view it is given; a function that only hands
// its view on (a level without its characters at top level, a text
// without unary characters, a juxtaposition of one token, a group) just
// becomes the next request, and one that combines several terms pushes a
// Frame holding what its loop keeps between two calls: its operator
// positions, how far it has come and the term so far. descend follows a
// request down to its first token; each finished term goes to the top
// frame, which either asks for its next piece or is done and hands its own
// term to the frame below. Nothing here recurses natively, so the native
// stack stays flat whatever the nesting; the frames are made in the order
// the recursive reading would make its calls, so every term, and every
// node of it, is built in that same order.

enum Entry : uint8_t {
  ENTER_LEVEL,         // levels 1 to 8 (and 9, which is ENTER_POSTFIX)
  ENTER_POSTFIX,       // level 9
  ENTER_PREFIX,        // level 10
  ENTER_UNARY_RUNS,    // level 11, the whole text
  ENTER_UNARY_RUN,     // level 11, one piece; run_end ends its unary run
  ENTER_JUXTAPOSITION, // level 12
  ENTER_ATOM,          // level 13
  ENTER_COMMA_LIST,    // the inside of a wing
};

struct Request {
  Entry entry;
  int level;       // ENTER_LEVEL only
  View v;
  int64_t run_end; // ENTER_UNARY_RUN only
};

enum FrameKind : uint8_t {
  // a c1 b c2 d at a left-nested level: ((c2 ((c1 a) b)) d)
  LEFT_CHAIN,
  // a c1 b c2 d at a right-nested level: ((c1 a) ((c2 b) d)); level 0 is a
  // comma list, whose pieces are expressions
  RIGHT_CHAIN,
  // head run1 X1 run2 X2 ...: ((head (run1 X1)) (run2 X2)) ...
  UNARY_RUNS,
  // the bytes of wrap around the term, the first outermost (levels 10, 11)
  WRAP_FIRST_OUTERMOST,
  // the bytes of wrap around the term, the last outermost (level 9)
  WRAP_LAST_OUTERMOST,
  // t1 t2 t3 ...: ((t1 t2) t3) ..., a group after the first a call list
  JUXTAPOSITION,
};

struct Frame {
  FrameKind kind;
  int level; // chains: the level whose characters cut the view
  View v;    // the view; for a wrap, the unary bytes
  // The frame's positions, positions[ops .. ops + count) of the parser:
  // a chain's operators, a call list's commas.
  size_t ops;
  size_t count;
  // LEFT_CHAIN: the operator before the next piece. RIGHT_CHAIN: the
  // operator after the piece being read. UNARY_RUNS: the next run, or -1.
  // JUXTAPOSITION: the call-list argument being read, -1 outside one.
  int64_t next;
  int64_t token_lo, token_hi; // JUXTAPOSITION: the current token
  Value term;                 // the term so far; null before the first
  Value binder;               // RIGHT_CHAIN: L of L{V}R while V is read
};

struct Parser {
  const ParseText &t;
  std::vector<Frame> frames;
  std::vector<int64_t> positions;
};

inline int64_t op_at(const Parser &p, const Frame &f, size_t j) {
  return p.positions[f.ops + j];
}

// Appends the top-level positions of v whose byte satisfies pred to the
// parser's positions; answers how many.
template <class Pred>
size_t push_top_level_positions(Parser &p, View v, Pred pred) {
  size_t before = p.positions.size();
  for (int64_t i = v.lo; i < v.hi; i = skip_end(p.t, i, v) + 1)
    if (pred(p.t.bytes[i])) p.positions.push_back(i);
  return p.positions.size() - before;
}

Frame &push_frame(Parser &p, FrameKind kind, View v) {
  Frame f{};
  f.kind = kind;
  f.v = v;
  f.ops = p.positions.size();
  f.next = -1;
  p.frames.push_back(f);
  return p.frames.back();
}

// True when the view is one group "(...)" whose partner closes it.
inline bool is_whole_group(const ParseText &t, View v) {
  return v.hi - v.lo >= 2 && t.bytes[v.lo] == '(' &&
         t.partner[(size_t)v.lo] == v.hi - 1;
}

// The end of the token that starts at top-level position lo of v (the
// next token boundary, or the end of the view).
int64_t token_end(const ParseText &t, int64_t lo, View v);

// Level 13, one non-empty token. A number, a name or a bracket text is the
// atom of the whole token; a group is its inside ("()" is "}"), given back
// through *inside with a null result; otherwise the token is one byte, and
// a NUL is the one-newline atom (the empty array). Only in text the
// validator rejects: a longer token of that last kind (a lone byte with
// stray special bytes) is the atom of all its bytes, its first byte read
// as above, and a "(" without partner reads as an empty group, so that no
// token ever becomes a byte-text atom.
Value token_atom(const ParseText &t, View v, View *inside) {
  brem_assert(v.lo < v.hi);
  uint8_t c = t.bytes[v.lo];
  if (is_digit_byte(c) || is_name_byte(c) || c == '[')
    return bytes_atom(t, t.bytes + v.lo, v.hi - v.lo);
  if (c == '(') {
    // (X)  =>  X
    *inside = is_whole_group(t, v) ? View{v.lo + 1, v.hi - 1}
                                   : View{v.lo + 1, v.hi};
    return nullptr;
  }
  if (c != 0) return bytes_atom(t, t.bytes + v.lo, v.hi - v.lo);
  Node *a = make_atom_raw(t.bytes + v.lo, v.hi - v.lo);
  atom_chars(a)[0] = '\n';
  retain_node(a);
  return a;
}

Request level_request(int level, View v) {
  return Request{ENTER_LEVEL, level, v, 0};
}

Request entry_request(Entry e, View v) { return Request{e, 0, v, 0}; }

// Follows req down to its first token and answers that token's term,
// pushing a frame for every function on the way that has more to combine.
Value descend(Parser &p, Request req) {
  const ParseText &t = p.t;
  for (;;) {
    View v = req.v;
    brem_assert(v.lo <= v.hi);
    switch (req.entry) {
    case ENTER_LEVEL: {
      // Levels 1 to 8 (";" backslash "{", "?", "&" "|", "=" "<" ">" "#",
      // "@" space, "+" "-" ":" ".", "*" "/" "%" "'", "^"): a level with none
      // of its characters at top level hands the view to the next tighter
      // level at once, and level 9 is ENTER_POSTFIX.
      brem_assert(req.level >= LOOSEST_LEVEL &&
                  req.level <= TIGHTEST_BINARY_LEVEL + 1);
      uint32_t mask =
          top_level_mask(t, v) & ~((uint32_t(1) << req.level) - 1);
      if (mask == 0) {
        req = entry_request(ENTER_POSTFIX, v);
        continue;
      }
      int l = __builtin_ctz(mask);
      size_t n = p.positions.size();
      size_t count = push_top_level_positions(
          p, v, [l](uint8_t c) { return CLASSES.level[c] == l; });
      brem_assert(count > 0);
      Frame &f = push_frame(p, RIGHT_NESTED[l] ? RIGHT_CHAIN : LEFT_CHAIN, v);
      f.level = l;
      f.ops = n;
      f.count = count;
      if (!RIGHT_NESTED[l]) {
        // The piece before the first operator comes first.
        f.next = 0;
        req = level_request(l + 1, View{v.lo, op_at(p, f, 0)});
      } else {
        // The piece after the last operator (after its whole wing, for a
        // "{") comes first.
        f.next = (int64_t)count - 1;
        req = level_request(
            l + 1, View{skip_end(t, op_at(p, f, count - 1), v) + 1, v.hi});
      }
      continue;
    }
    case ENTER_COMMA_LIST: {
      // The inside of a wing: "," nested to the right, every item an
      // expression.
      size_t n = p.positions.size();
      size_t count =
          push_top_level_positions(p, v, [](uint8_t c) { return c == ','; });
      if (count == 0) {
        req = level_request(LOOSEST_LEVEL, v);
        continue;
      }
      Frame &f = push_frame(p, RIGHT_CHAIN, v);
      f.level = LOOSEST_LEVEL - 1;
      f.ops = n;
      f.count = count;
      f.next = (int64_t)count - 1;
      req = level_request(LOOSEST_LEVEL,
                          View{op_at(p, f, count - 1) + 1, v.hi});
      continue;
    }
    case ENTER_POSTFIX: {
      // Level 9: X c1 c2 ... ck  =>  (ck (... (c2 (c1 X)))). The empty
      // text is "}".
      int64_t end = v.hi;
      while (end > v.lo && is_unary(t.bytes[end - 1])) end--;
      if (end < v.hi) push_frame(p, WRAP_LAST_OUTERMOST, View{end, v.hi});
      if (end == v.lo) return empty_text_atom(t);
      req = entry_request(ENTER_PREFIX, View{v.lo, end});
      continue;
    }
    case ENTER_PREFIX: {
      // Level 10: c1 c2 ... ck X  =>  (c1 (c2 (... (ck X)))).
      int64_t start = v.lo;
      while (start < v.hi && is_unary(t.bytes[start])) start++;
      if (start > v.lo) push_frame(p, WRAP_FIRST_OUTERMOST, View{v.lo, start});
      if (start == v.hi) return empty_text_atom(t);
      req = entry_request(ENTER_UNARY_RUNS, View{start, v.hi});
      continue;
    }
    case ENTER_UNARY_RUNS: {
      // Level 11: the head before the first top-level run, then one piece
      // per run.
      int64_t run = first_top_level_unary(t, v.lo, v);
      if (run >= 0) {
        Frame &f = push_frame(p, UNARY_RUNS, v);
        f.next = run;
        v = View{v.lo, run};
      }
      req = entry_request(ENTER_JUXTAPOSITION, v);
      continue;
    }
    case ENTER_UNARY_RUN: {
      // Level 11, one piece: c1 c2 ... ck X  =>  (c1 (c2 (... (ck X)))).
      brem_assert(req.run_end > v.lo && req.run_end <= v.hi);
      push_frame(p, WRAP_FIRST_OUTERMOST, View{v.lo, req.run_end});
      req = entry_request(ENTER_JUXTAPOSITION, View{req.run_end, v.hi});
      continue;
    }
    case ENTER_JUXTAPOSITION: {
      // Level 12: the first token, then a frame for the others.
      if (v.lo == v.hi) return empty_text_atom(t);
      int64_t end = token_end(t, v.lo, v);
      if (end < v.hi) {
        Frame &f = push_frame(p, JUXTAPOSITION, v);
        f.token_lo = v.lo;
        f.token_hi = end;
      }
      req = entry_request(ENTER_ATOM, View{v.lo, end});
      continue;
    }
    case ENTER_ATOM: {
      View inside{};
      Value atom = token_atom(t, v, &inside);
      if (atom) return atom;
      req = level_request(LOOSEST_LEVEL, inside);
      continue;
    }
    }
    brem_assert(false);
  }
}

// A call-list argument j of the group token of f: the bytes between its
// "(" (or the comma before) and the comma after (or its ")").
View call_argument(const Parser &p, const Frame &f, size_t j) {
  int64_t start = j == 0 ? f.token_lo + 1 : op_at(p, f, j - 1) + 1;
  int64_t end = j < f.count ? op_at(p, f, j) : f.token_hi - 1;
  return View{start, end};
}

// Gives the top frame f its next finished term x. Answers true with the
// frame's next piece in *req, or false when the frame is done: its term is
// then in f.term.
bool resume(Parser &p, Frame &f, Value x, Request *req) {
  const ParseText &t = p.t;
  switch (f.kind) {
  case LEFT_CHAIN: {
    if (!f.term) {
      f.term = x;
    } else {
      // a c b  =>  ((c a) b); a space makes (a b).
      uint8_t c = t.bytes[op_at(p, f, (size_t)f.next)];
      f.term = c == ' ' ? apply(f.term, x) : infix(t, c, f.term, x);
      f.next++;
    }
    size_t j = (size_t)f.next;
    if (j == f.count) return false;
    int64_t end = j + 1 < f.count ? op_at(p, f, j + 1) : f.v.hi;
    *req = level_request(f.level + 1, View{op_at(p, f, j) + 1, end});
    return true;
  }
  case RIGHT_CHAIN: {
    if (!f.term) {
      f.term = x;
    } else {
      int64_t at = op_at(p, f, (size_t)f.next);
      uint8_t c = t.bytes[at];
      if (c == '{') {
        if (!f.binder) {
          // L{V}R: L is read, now V.
          f.binder = x;
          int64_t close = skip_end(t, at, f.v);
          *req = entry_request(ENTER_COMMA_LIST,
                               View{at + 1, close > at ? close : at + 1});
          return true;
        }
        // L{V}R  =>  ((({ L) V) R)
        f.term = apply(infix(t, '{', f.binder, x), f.term);
        f.binder = nullptr;
      } else {
        // a c b  =>  ((c a) b); a comma list gives ((, a) rest).
        f.term = infix(t, c, x, f.term);
      }
      f.next--;
    }
    if (f.next < 0) return false;
    // The piece before operator next starts after the one before it (after
    // its whole wing, for a "{").
    size_t j = (size_t)f.next;
    int64_t start = j > 0 ? skip_end(t, op_at(p, f, j - 1), f.v) + 1 : f.v.lo;
    *req = level_request(f.level + 1, View{start, op_at(p, f, j)});
    return true;
  }
  case UNARY_RUNS: {
    // head run1 X1 run2 X2 ...  =>  ((head (run1 X1)) (run2 X2)) ...
    f.term = f.term ? apply(f.term, x) : x;
    int64_t run = f.next;
    if (run < 0) return false;
    int64_t run_end = run;
    while (run_end < f.v.hi && is_unary(t.bytes[run_end])) run_end++;
    f.next = first_top_level_unary(t, run_end, f.v);
    int64_t piece_end = f.next < 0 ? f.v.hi : f.next;
    *req = Request{ENTER_UNARY_RUN, 0, View{run, piece_end}, run_end};
    return true;
  }
  case WRAP_FIRST_OUTERMOST:
    // c1 ... ck X  =>  (c1 (... (ck X)))
    for (int64_t i = f.v.hi; i-- > f.v.lo;) x = apply(byte_atom(t, t.bytes[i]), x);
    f.term = x;
    return false;
  case WRAP_LAST_OUTERMOST:
    // X c1 ... ck  =>  (ck (... (c1 X)))
    for (int64_t i = f.v.lo; i < f.v.hi; i++) x = apply(byte_atom(t, t.bytes[i]), x);
    f.term = x;
    return false;
  case JUXTAPOSITION: {
    // t1 t2  =>  (t1 t2); f(a,b)  =>  ((f a) b), an empty argument "}".
    f.term = f.term ? apply(f.term, x) : x;
    if (f.next >= 0) {
      // The call list goes on with its next argument.
      size_t j = (size_t)f.next + 1;
      if (j <= f.count) {
        f.next = (int64_t)j;
        *req = level_request(LOOSEST_LEVEL, call_argument(p, f, j));
        return true;
      }
      p.positions.resize(f.ops);
      f.count = 0;
      f.next = -1;
    }
    if (f.token_hi == f.v.hi) return false;
    View token{f.token_hi, token_end(t, f.token_hi, f.v)};
    f.token_lo = token.lo;
    f.token_hi = token.hi;
    if (!is_whole_group(t, token)) {
      *req = entry_request(ENTER_ATOM, token);
      return true;
    }
    // A group after the first token is a call list.
    brem_assert(p.positions.size() == f.ops);
    f.count = push_top_level_positions(
        p, View{token.lo + 1, token.hi - 1},
        [](uint8_t c) { return c == ','; });
    f.next = 0;
    *req = level_request(LOOSEST_LEVEL, call_argument(p, f, 0));
    return true;
  }
  }
  brem_assert(false);
  return false;
}

// A token boundary before top-level position i (i > lo of its view).
inline bool is_token_boundary(const uint8_t *b, int64_t i) {
  uint8_t before = b[i - 1], c = b[i];
  return before == ')' || before == ']' || c == '(' || c == '[' ||
         (is_name_byte(c) && !is_name_byte(before)) ||
         (is_digit_byte(c) && !is_digit_byte(before)) || is_lone_byte(c);
}

int64_t token_end(const ParseText &t, int64_t lo, View v) {
  brem_assert(lo < v.hi);
  for (int64_t i = skip_end(t, lo, v) + 1; i < v.hi; i = skip_end(t, i, v) + 1)
    if (is_token_boundary(t.bytes, i)) return i;
  return v.hi;
}

// The term of view v read as an expression (level 1).
Value parse_view(const ParseText &t, View v) {
  Parser p{t, {}, {}};
  Request req = level_request(LOOSEST_LEVEL, v);
  for (;;) {
    Value x = descend(p, req);
    for (;;) {
      if (p.frames.empty()) {
        brem_assert(p.positions.empty());
        return x;
      }
      Frame &f = p.frames.back();
      if (resume(p, f, x, &req)) break;
      x = f.term;
      p.positions.resize(f.ops);
      p.frames.pop_back();
    }
  }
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
  Value term = parse_view(t, View{0, t.length});
  release_bytes(text);
  return term;
}

} // namespace

Value parse_expression(ByteString text) { return parse_text(text, nullptr); }

Value parse_expression_sharing_atoms(ByteString text, SharedAtoms &atoms) {
  return parse_text(text, &atoms);
}
