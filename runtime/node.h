// node.h - value nodes: atoms and applications behind counted handles.
//
// Every node starts with one 64-bit header word at offset 0:
//   bits  0..29  reference count
//   bits 30..55  aux field (cached text length of number and bracket-text
//                atoms, slot count of an array, line of a place marker,
//                cached length of a bracket-text concatenation, or the
//                free-variable set once annotated)
//   bits 56..63  tag: bit 7 atom, bit 6 redex flag, bits 0..5 arity + 52;
//                low seven bits exactly 0x40 mark bracket-text data.
// The header is read and written with explicit shifts and masks only: a
// program may look at node memory through the raw-memory builtins.
//
// An atom is one block: the header, its text bytes from offset 8, and one
// NUL after them. Its first byte tells its kind: ' ' real (9 bytes), '('
// byte text (length-prefixed), '\n' array (slots of 8 unaligned bytes, the
// slot count in aux), digits a number text, '[' a bracket text, anything
// else a name. A new atom has count 0; its creator retains it.
//
// An application is {header, fun, arg}, both parts non-null, born with
// count 1 and an empty tag (not annotated).
//
// Value is a plain pointer that holds one reference (or null, e.g. an empty
// array slot). Passing a Value by value consumes it; const Value& is kept.
// Results come back holding one reference, except make_atom and
// make_atom_from_bytes which return count 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/byte_string.h"

struct Node {
  uint64_t header;
};
using Value = Node *;

struct AppNode {
  uint64_t header;
  Node *fun;
  Node *arg;
};

// ------------------------------------------------------------ header words

constexpr uint64_t REFS_MASK = (uint64_t(1) << 30) - 1;
constexpr int AUX_SHIFT = 30;
constexpr uint64_t AUX_MASK = (uint64_t(1) << 26) - 1;
constexpr int TAG_SHIFT = 56;
constexpr uint8_t TAG_ATOM = 0x80;
constexpr uint8_t TAG_REDEX = 0x40;
constexpr uint8_t TAG_ARITY = 0x3F;
constexpr uint8_t TAG_ZITS = 0x40; // low seven bits of a bracket-text node
constexpr int ARITY_BIAS = 52;
constexpr int ARITY_UNKNOWN = 11;
constexpr uint64_t AUX_LIMIT = uint64_t(1) << 26;

inline uint32_t node_refs(const Node *n) {
  return (uint32_t)(n->header & REFS_MASK);
}
inline uint32_t node_aux(const Node *n) {
  return (uint32_t)((n->header >> AUX_SHIFT) & AUX_MASK);
}
inline uint8_t node_tag(const Node *n) {
  return (uint8_t)(n->header >> TAG_SHIFT);
}
inline void set_node_tag(Node *n, uint8_t tag) {
  n->header = (n->header & ~(uint64_t(0xFF) << TAG_SHIFT)) |
              (uint64_t(tag) << TAG_SHIFT);
}
inline bool is_atom(const Node *n) { return node_tag(n) & TAG_ATOM; }
inline bool is_app(const Node *n) { return !is_atom(n); }

// The atom's text bytes (offset 8), NUL-terminated.
inline uint8_t *atom_chars(Node *n) { return (uint8_t *)n + 8; }
inline const uint8_t *atom_chars(const Node *n) {
  return (const uint8_t *)n + 8;
}

inline Node *app_fun(const Node *n) { return ((const AppNode *)n)->fun; }
inline Node *app_arg(const Node *n) { return ((const AppNode *)n)->arg; }
inline Node *&app_fun_ref(Node *n) { return ((AppNode *)n)->fun; }
inline Node *&app_arg_ref(Node *n) { return ((AppNode *)n)->arg; }

// Writes n + 52 into the arity bits; n must lie in -52..11.
void set_arity_field(Node *n, int arity);
// Writes v (below 2^26) into the aux field.
void set_aux_field(Node *n, uint64_t v);

// ------------------------------------------------------ retain and release

// Adds one reference; a count that would pass 2^30 - 1 is fatal.
inline void retain_node(Node *n) {
  if (__builtin_expect((n->header & REFS_MASK) == REFS_MASK, 0))
    assertion_failed(__FILE__, __LINE__);
  n->header++;
}

// Destroys a node whose last reference is being dropped.
void destroy_node(Node *n);

// Drops one reference (null is ignored); at zero the node is destroyed.
// Destruction never recurses natively: chains of any length are released
// through an explicit stack, function parts before argument parts, array
// slots in index order, a finaliser before the children of its node.
inline void release_node(Node *n) {
  if (!n) return;
  uint64_t refs = n->header & REFS_MASK;
  brem_assert(refs != 0);
  if (refs > 1) {
    n->header--;
    return;
  }
  destroy_node(n);
}

inline void release_value(Value v) {
  brem_assert(v != nullptr);
  release_node(v);
}

inline Value copy_value(const Value &v) {
  if (v) retain_node(v);
  return v;
}

void assign_value(Value &dst, const Value &src);

// Called with the parts X and Y when the last reference of ((todo X) Y)
// goes, before the node's children are released. The run installs it; until
// then, and once the exit-time teardown has begun, nothing is evaluated.
// The atoms alive whose text is "todo" (up to its first NUL): while there
// is none, no node can be a pending finaliser and no release can run one,
// so release skips the test and the machine may release in any order.
extern size_t todo_atoms;

using TodoFinaliser = void (*)(Node *x, Node *y);
extern TodoFinaliser todo_finaliser;
extern bool finalisers_enabled;

// ------------------------------------------------- bracket-text side entries

// A bracket-text atom of 2^26 bytes or more cannot cache its length in aux,
// and a concatenation whose text address was handed out keeps a flattened
// copy: both live in a side table of the bracket-text module (kinds/zits)
// keyed by the node, zits_side_entries counting its entries. make_atom_raw
// records the long lengths; destruction drops a node's entry.
extern size_t zits_side_entries;
void record_long_zits_length(Node *atom, int64_t n);
// The recorded length of a long bracket-text atom, -1 when there is none.
int64_t recorded_zits_length(const Node *atom);
void drop_zits_side_entry(Node *n);

// ------------------------------------------------------------ small integers

// A number atom of at most SMALL_INT_DIGITS text bytes has one more 8-byte
// word in its block, after the NUL, at the next multiple of 8 (offset
// small_int_slot_offset(length) from the node): the value of its text when
// that is a hint text, else SMALL_INT_NONE. The constructors write it once;
// number texts never change in place, so it stays the value of the text,
// and arithmetic on small integers reads it instead of the digits. Nothing
// of the node that a program can see (header, text, NUL) moves.
constexpr int64_t SMALL_INT_DIGITS = 18;
constexpr int64_t SMALL_INT_BOUND = 1000000000000000000; // 10^18
constexpr int64_t SMALL_INT_NONE = INT64_MIN;

constexpr size_t small_int_slot_offset(int64_t length) {
  return (8 + (size_t)length + 1 + 7) & ~(size_t)7;
}

// True, with the value in *out, when v is a number atom of a hint text of
// at most SMALL_INT_DIGITS bytes (so |value| < 10^18).
inline bool small_int_of(const Node *v, int64_t *out) {
  if (!is_atom(v)) return false;
  uint8_t c = atom_chars(v)[0];
  if (c < '0' || c > '9') return false;
  uint32_t n = node_aux(v);
  if (n == 0 || n > SMALL_INT_DIGITS) return false;
  int64_t x;
  memcpy(&x, (const uint8_t *)v + small_int_slot_offset(n), sizeof x);
  if (x == SMALL_INT_NONE) return false;
  *out = x;
  return true;
}

// A new hint atom of the canonical text of v, |v| < 10^18. Count 0.
Node *make_small_int_atom(int64_t v);

// ------------------------------------------------------------ constructors

Node *make_atom(const char *text);            // count 0
Node *make_atom_from_bytes(ByteString bytes); // count 0, bytes consumed
Node *make_atom_raw(const void *p, int64_t n); // count 0, copy of n bytes
// An array atom: "\n" and n null slots (aux = n). Count 0.
Node *make_cray_atom(int64_t slots);
Value make_empty_atom();
Value make_atom_value(const char *text);
Value atom_of_bytes(ByteString bytes);
Value atom_of_bytes_checked(ByteString bytes);

Value make_application(Value f, Value x);
Value build_application(Value f, Value x);
Value apply1(const Value &f, const Value &x);
Value apply2(const Value &f, const Value &a, const Value &b);
Value apply3(const Value &f, const Value &a, const Value &b, const Value &c);
Value apply4(const Value &f, const Value &a, const Value &b, const Value &c,
             const Value &d);

Value value_head(const Value &v);
Value value_tail(const Value &v);

// ------------------------------------------------------------ atom texts

// First text byte of an atom; 0 for an application.
inline uint8_t first_char(const Value &v) {
  return is_atom(v) ? atom_chars(v)[0] : 0;
}
// True when v is an atom whose text is exactly the C string s.
bool atom_is(const Node *v, const char *s);

ByteString atom_text(const Value &v);
int64_t atom_length(Value v);
// atom_length without consuming.
int64_t atom_length_of(const Node *v);

// ------------------------------------------------------------ arrays

// Slot i of an array atom (unaligned 8-byte word).
inline Node *cray_slot(const Node *c, int64_t i) {
  Node *p;
  memcpy(&p, atom_chars(c) + 1 + 8 * i, sizeof p);
  return p;
}
inline void set_cray_slot(Node *c, int64_t i, Node *p) {
  memcpy(atom_chars(c) + 1 + 8 * i, &p, sizeof p);
}
