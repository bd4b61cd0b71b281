// compare.cpp - the four relations across kinds and the boolean readers.
//
// One walk serves all four relations. A pair of values of different kinds,
// or of one kind other than cray, is answered at once; a pair of crays
// pushes a frame (relation, the two crays, the next index) and the loop
// asks the element questions one by one, a nested cray pair pushing its own
// frame. diff is same with K and H exchanged, which is what the cray rule
// for diff gives element by element.
//
// The cray rules ask one pair twice: less asks same of an element pair
// after less answered H, gteq asks gteq of a pair after same answered H.
// Both follow-ups are known from the walk just done: a less frame that
// answers H knows what same answers for its pair (pair_same), and gteq of
// a pair that same found unequal is gteq of the pair deeper down where
// that H arose (h_x, h_y), which replaces the frame. So no pair of nested
// crays is walked twice on one path, and deep nesting costs linear time.
//
// An empty slot reads as the atom Z: the walk uses one shared Z atom for
// its kind and text, but never counts two empty slots as the same node.
#include "kinds/compare.h"

#include <cstring>
#include <vector>

#include "kinds/cray.h"
#include "kinds/hint.h"
#include "kinds/number.h"
#include "kinds/numb.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "runtime/annotate.h"
#include "runtime/intern.h"
#include "runtime/value_kind.h"

namespace {

enum class Ans : uint8_t { k, h, z };

// The three questions the walk asks; diff is asked as same.
enum class Rel : uint8_t { same, less, gteq };

Ans ans_of(bool b) { return b ? Ans::k : Ans::h; }

Value ans_atom(Ans a) {
  return make_atom_value(a == Ans::k ? "K" : a == Ans::h ? "H" : "Z");
}

Ans flip(Ans a) {
  return a == Ans::k ? Ans::h : a == Ans::h ? Ans::k : Ans::z;
}

// The atom an empty slot reads as, held for the whole run.
Node *empty_slot_atom() {
  static Node *z = make_atom_value("Z");
  return z;
}

char kind_of(Node *v) { return value_kind(copy_value(v)); }

bool same_atom_text(const Node *a, const Node *b) {
  int64_t la = atom_length_of(a), lb = atom_length_of(b);
  return la == lb && memcmp(atom_chars(a), atom_chars(b), (size_t)la) == 0;
}

bool all_digit_atom(const Node *v) {
  if (!is_atom(v)) return false;
  const uint8_t *t = atom_chars(v);
  int64_t n = atom_length_of(v);
  for (int64_t i = 0; i < n; i++)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

bool equal_texts(ByteString x, ByteString y) {
  bool r = bytes_equal(x, y);
  release_bytes(x);
  release_bytes(y);
  return r;
}

double double_of(const Node *v) { return real_value_of(v); }

// Equality of two distinct values of the one kind k (not cray, not void).
bool kind_equal(char k, Node *a, Node *b) {
  switch (k) {
  case 'a': { // post: the data bytes
    int64_t la = post_length_of(a), lb = post_length_of(b);
    return la == lb && memcmp(post_data(a), post_data(b), (size_t)la) == 0;
  }
  case 'i': // hint: the canonical texts (a text atom is its own)
    if (is_atom(a) && is_atom(b)) return same_atom_text(a, b);
    return equal_texts(hint_text(copy_value(a)), hint_text(copy_value(b)));
  case 'o': // numb: the canonical texts (every all-digit text is one)
    if (all_digit_atom(a) && all_digit_atom(b)) return same_atom_text(a, b);
    return equal_texts(number_to_text(copy_value(a)),
                       number_to_text(copy_value(b)));
  case 'r': // real: IEEE equality, +0 = -0, NaN equal to nothing
    return double_of(a) == double_of(b);
  case 'u': // zits: the flattened inner bytes
    return zits_compare(a, b) == 0;
  default:
    break;
  }
  brem_assert(false);
  return false;
}

// a before b for two values of the one kind k (not cray, not void).
bool kind_less(char k, Node *a, Node *b) {
  switch (k) {
  case 'a':
    return post_less(copy_value(a), copy_value(b));
  case 'i':
    return hint_less(copy_value(a), copy_value(b));
  case 'o':
    return numb_less(copy_value(a), copy_value(b));
  case 'r':
    return double_of(a) < double_of(b); // NaN on either side: false
  case 'u':
    return zits_compare(a, b) < 0; // zits_less on the inner bytes
  default:
    break;
  }
  brem_assert(false);
  return false;
}

// a not before b for two values of the one kind k (not cray, not void).
bool kind_greater_equal(char k, Node *a, Node *b) {
  switch (k) {
  case 'a':
    return post_greater_equal(copy_value(a), copy_value(b));
  case 'i':
    return hint_greater_equal(copy_value(a), copy_value(b));
  case 'r':
    return double_of(a) >= double_of(b); // NaN on either side: false
  case 'u':
    return zits_compare(a, b) >= 0; // zits_greater_equal
  default: // numb: the complement of numb_less
    return !kind_less(k, a, b);
  }
}

struct Frame {
  Rel rel;
  bool saw_z;           // less: some element pair passed was Z for same
  Node *a, *b;
  int64_t na, nb, n, i; // lengths, slots to walk, next slot
};

bool is_cray_slot(const Node *e) {
  return e && is_atom(e) && atom_chars(e)[0] == '\n';
}

struct Walk {
  std::vector<Frame> stack;
  // Set with every H that same answers: the pair where that H arose (a
  // pair of other kinds, a pair the kind rule finds unequal, or two crays
  // of different lengths). Each pair of crays on the way up answered H
  // for its first element pair that was not equal, after equal ones, so
  // gteq of any of them is gteq of this pair.
  Node *h_x = nullptr, *h_y = nullptr;
  // Set when a less frame answers H: what same answers for its pair,
  // known from the element pairs the frame passed.
  Ans pair_same = Ans::z;

  // Starts the question rel about x and y (null: an empty slot). Answers
  // at once (true, ans set) or pushes the frame of a cray pair (false).
  bool begin(Rel rel, Node *x, Node *y, Ans &ans) {
    if (rel == Rel::same && x && x == y) { // one node: equal to itself
      ans = Ans::k;
      return true;
    }
    if (!x) x = empty_slot_atom();
    if (!y) y = empty_slot_atom();
    char kx = kind_of(x), ky = kind_of(y);
    if (kx == 'e' && ky == 'e') {
      if (rel == Rel::same) {
        ans = Ans::z; // two voids are neither same nor diff
      } else {
        bool before = compare_nodes(x, y) < 0; // the structural order
        ans = ans_of(rel == Rel::less ? before : !before);
      }
      return true;
    }
    if (kx != ky) { // kinds order by their letters: a c e i o r u
      ans = ans_of(rel == Rel::same   ? false
                   : rel == Rel::less ? kx < ky
                                      : kx > ky);
    } else if (kx == 'c') {
      return begin_crays(rel, x, y, ans);
    } else {
      ans = ans_of(rel == Rel::same   ? kind_equal(kx, x, y)
                   : rel == Rel::less ? kind_less(kx, x, y)
                                      : kind_greater_equal(kx, x, y));
    }
    if (rel == Rel::same && ans == Ans::h) h_x = x, h_y = y;
    return true;
  }

  // The cray rule for two crays, with no same-node shortcut.
  bool begin_crays(Rel rel, Node *a, Node *b, Ans &ans) {
    int64_t na = node_aux(a), nb = node_aux(b);
    if (rel == Rel::same && na != nb) {
      ans = Ans::h;
      h_x = a, h_y = b;
      return true;
    }
    stack.push_back({rel, false, a, b, na, nb, na < nb ? na : nb, 0});
    return false;
  }

  // Runs the frames until the first question has its answer.
  Ans run(bool answered, Ans ans) {
    while (!stack.empty()) {
      Frame &f = stack.back();
      if (answered) {
        answered = false;
        Node *x = cray_slot(f.a, f.i), *y = cray_slot(f.b, f.i);
        if (f.rel == Rel::same) {
          // same: K moves on; H or Z is the answer of the pair.
          if (ans != Ans::k) {
            stack.pop_back();
            answered = true;
            continue;
          }
        } else if (f.rel == Rel::less) {
          // less: Z or K is the answer; on H ask same of the pair, whose
          // H is the answer (x after y) and anything else moves on.
          if (ans != Ans::h) {
            stack.pop_back();
            answered = true;
            continue;
          }
          Ans same = Ans::z;
          if (is_cray_slot(x) && is_cray_slot(y)) same = pair_same;
          else brem_assert(begin(Rel::same, x, y, same));
          if (same == Ans::h) {
            pair_same = f.na != f.nb || !f.saw_z ? Ans::h : Ans::z;
            stack.pop_back();
            answered = true; // ans is H
            continue;
          }
          if (same == Ans::z) f.saw_z = true;
        } else {
          // gteq: Z is the answer, K moves on; on H the answer is gteq of
          // the pair, and so of the pair where that H arose, which takes
          // this frame's place.
          if (ans == Ans::z) {
            stack.pop_back();
            answered = true;
            continue;
          }
          if (ans == Ans::h) {
            stack.pop_back();
            answered = begin(Rel::gteq, h_x, h_y, ans);
            continue;
          }
        }
        f.i++;
      }
      // The next index whose slots are not one node.
      while (f.i < f.n) {
        Node *x = cray_slot(f.a, f.i);
        if (!x || x != cray_slot(f.b, f.i)) break;
        f.i++;
      }
      if (f.i == f.n) { // every index moved on
        if (f.rel == Rel::same) {
          ans = Ans::k;
        } else {
          bool shorter = f.na < f.nb;
          ans = ans_of(f.rel == Rel::less ? shorter : !shorter);
          if (f.rel == Rel::less && !shorter)
            pair_same = f.na != f.nb ? Ans::h : f.saw_z ? Ans::z : Ans::k;
        }
        stack.pop_back();
        answered = true;
        continue;
      }
      Rel first = f.rel == Rel::less ? Rel::less : Rel::same;
      answered = begin(first, cray_slot(f.a, f.i), cray_slot(f.b, f.i), ans);
    }
    brem_assert(answered);
    return ans;
  }
};

Value relate(CompareRelation rel, bool crays, Value a, Value b) {
  brem_assert(a != nullptr && b != nullptr);
  Rel r = rel == CompareRelation::less   ? Rel::less
          : rel == CompareRelation::gteq ? Rel::gteq
                                         : Rel::same;
  Walk w;
  Ans ans = Ans::z;
  bool answered = crays ? w.begin_crays(r, a, b, ans) : w.begin(r, a, b, ans);
  ans = w.run(answered, ans);
  if (rel == CompareRelation::diff) ans = flip(ans);
  release_value(a);
  release_value(b);
  return ans_atom(ans);
}

} // namespace

Value compare_same(Value a, Value b) {
  return relate(CompareRelation::same, false, a, b);
}

Value compare_diff(Value a, Value b) {
  return relate(CompareRelation::diff, false, a, b);
}

Value compare_less(Value a, Value b) {
  return relate(CompareRelation::less, false, a, b);
}

Value compare_gteq(Value a, Value b) {
  return relate(CompareRelation::gteq, false, a, b);
}

Value compare_cray_pair(CompareRelation rel, Value a, Value b) {
  require_cray(a);
  require_cray(b);
  return relate(rel, true, a, b);
}

// ------------------------------------------------------------ booleans

void assert_bool(const Node *v) {
  brem_assert(v != nullptr);
  brem_assert(is_atom(v));
  uint8_t c = atom_chars(v)[0];
  brem_assert(c == 'K' || c == 'H');
}

bool bool_value(Value v) {
  assert_bool(v);
  bool r = atom_chars(v)[0] == 'K';
  release_value(v);
  return r;
}

uint64_t bool_select(Value v, uint64_t n) { return bool_value(v) ? n : 0; }
