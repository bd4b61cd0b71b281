// node.cpp - allocation, construction and release of value nodes.
//
// Applications, and atoms whose block is no larger, come from a pool of
// fixed-size cells; larger atoms are single malloc blocks. The sanitized
// build keeps the pool and poisons every cell that is not in use, so a
// use after release shows.
#include "runtime/node.h"

#include <cstdlib>
#include <vector>

#include "runtime/base64_digits.h"
#include "runtime/out_of_memory.h"

TodoFinaliser todo_finaliser = nullptr;
bool finalisers_enabled = true;

// ------------------------------------------------------------ application pool

// Under AddressSanitizer the pool stays in use, and every cell that is not
// handed out (never used yet, or released) is poisoned: a read or write
// through a released node is reported as it would be for a freed block.
#if defined(__SANITIZE_ADDRESS__)
#define BREM_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BREM_POOL_POISON 1
#endif
#endif
#ifdef BREM_POOL_POISON
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Cells of CELL_BYTES (an application, or an atom whose block is that
// small) are carved from slabs of SLAB_BYTES aligned to their size, first
// by bumping through a fresh slab (so untouched memory stays untouched),
// then from the free list of released cells. Slabs live for the process;
// each one's first cell links it to the previous slab, which keeps them
// reachable for the leak checker. A released atom goes back to the pool
// when its address lies in a slab (slab_ids, an open-addressed set of
// address / SLAB_BYTES), else to free().
constexpr size_t CELL_BYTES = sizeof(AppNode);
constexpr size_t SLAB_BYTES = size_t(1) << 20;

struct FreeCell {
  FreeCell *next;
};
static FreeCell *cell_free_list = nullptr;
static uint8_t *bump_next = nullptr, *bump_end = nullptr;
static void *last_slab = nullptr;

static uint64_t *slab_ids = nullptr; // 0: empty
static size_t slab_id_mask = 0, slab_count = 0;

static inline size_t slab_slot(uint64_t id) {
  return (size_t)((id * 0x9E3779B97F4A7C15ull) >> 32) & slab_id_mask;
}

static void add_slab_id(uint64_t id) {
  if (2 * (slab_count + 1) > slab_id_mask + 1) {
    size_t old_size = slab_ids ? slab_id_mask + 1 : 0;
    uint64_t *old = slab_ids;
    size_t size = old_size ? 2 * old_size : 64;
    slab_ids = (uint64_t *)calloc(size, sizeof(uint64_t));
    if (!slab_ids) out_of_memory();
    slab_id_mask = size - 1;
    for (size_t i = 0; i < old_size; i++)
      if (old[i]) {
        size_t j = slab_slot(old[i]);
        while (slab_ids[j]) j = (j + 1) & slab_id_mask;
        slab_ids[j] = old[i];
      }
    free(old);
  }
  size_t j = slab_slot(id);
  while (slab_ids[j]) j = (j + 1) & slab_id_mask;
  slab_ids[j] = id;
  slab_count++;
}

static inline bool in_slab(const void *p) {
  if (!slab_ids) return false;
  uint64_t id = (uint64_t)(uintptr_t)p / SLAB_BYTES;
  for (size_t j = slab_slot(id);; j = (j + 1) & slab_id_mask) {
    if (slab_ids[j] == id) return true;
    if (!slab_ids[j]) return false;
  }
}

static void new_slab() {
  uint8_t *slab = (uint8_t *)aligned_alloc(SLAB_BYTES, SLAB_BYTES);
  if (!slab) out_of_memory();
  memcpy(slab, &last_slab, sizeof last_slab);
  last_slab = slab;
  add_slab_id((uint64_t)(uintptr_t)slab / SLAB_BYTES);
  bump_next = slab + CELL_BYTES;
  bump_end = slab + SLAB_BYTES / CELL_BYTES * CELL_BYTES;
  POOL_POISON(bump_next, (size_t)(bump_end - bump_next));
}

static inline void *alloc_cell() {
  void *c;
  if (cell_free_list) {
    c = cell_free_list;
    POOL_UNPOISON(c, CELL_BYTES);
    cell_free_list = cell_free_list->next;
  } else {
    if (__builtin_expect(bump_next == bump_end, 0)) new_slab();
    c = bump_next;
    bump_next += CELL_BYTES;
    POOL_UNPOISON(c, CELL_BYTES);
  }
  return c;
}

static inline void free_cell(void *c) {
  FreeCell *f = (FreeCell *)c;
  f->next = cell_free_list;
  cell_free_list = f;
  POOL_POISON(c, CELL_BYTES);
}

static inline AppNode *alloc_app() { return (AppNode *)alloc_cell(); }
static inline void free_app(AppNode *a) { free_cell(a); }

// An atom block of `size` bytes: a cell when it fits one, else malloc.
static inline Node *alloc_atom_block(size_t size) {
  if (size <= CELL_BYTES) return (Node *)alloc_cell();
  Node *a = (Node *)malloc(size);
  if (!a) out_of_memory();
  return a;
}

static inline void free_atom_block(Node *a) {
  if (in_slab(a)) free_cell(a);
  else free(a);
}

// ------------------------------------------------------------ header fields

void set_arity_field(Node *n, int arity) {
  brem_assert(arity <= 11);
  brem_assert(arity >= -52);
  uint8_t tag = node_tag(n);
  set_node_tag(n, (uint8_t)((tag & 0xC0) | (uint8_t)(arity + ARITY_BIAS)));
}

void set_aux_field(Node *n, uint64_t v) {
  brem_assert(v < AUX_LIMIT);
  n->header = (n->header & ~(AUX_MASK << AUX_SHIFT)) | (v << AUX_SHIFT);
}

// ------------------------------------------------------------ release

// Pending releases of the destruction in progress. A finaliser may release
// nodes itself: each destroy_node call works above the base it found.
static std::vector<Node *> release_stack;

size_t todo_atoms = 0;

static inline bool is_todo_text(const uint8_t *t) {
  return t[0] == 't' && t[1] == 'o' && t[2] == 'd' && t[3] == 'o' && t[4] == 0;
}

static inline bool is_todo_pair(const Node *f) {
  // ((todo X) Y): f is the application (todo X).
  if (!is_app(f)) return false;
  const Node *h = app_fun(f);
  return is_atom(h) && atom_chars(h)[0] == 't' && atom_is(h, "todo");
}

// Drops the reference a dying node held on its child c; true when that
// was c's last one (its count is then 0 and c must be dismantled).
static inline bool drop_child(Node *c) {
  uint64_t refs = c->header & REFS_MASK;
  brem_assert(refs != 0);
  if (refs > 1) {
    c->header--;
    return false;
  }
  c->header &= ~REFS_MASK;
  return true;
}

// Dismantles n, whose count has just reached zero, and everything that
// loses its last reference with it. A node's function part is released
// before its argument part and a cray's slots in index order, each child's
// own subtree completely before the next child: the order of a recursive
// release. Pending children wait on release_stack above the base this call
// found; a child whose count stays above zero is settled at once, so only
// children of a dying function part are ever queued.
void destroy_node(Node *n) {
  const size_t base = release_stack.size();
  n->header &= ~REFS_MASK;
  for (;;) {
    if (__builtin_expect(zits_side_entries != 0, 0)) drop_zits_side_entry(n);
    if (is_atom(n)) {
      if (atom_chars(n)[0] == '\n') {
        int64_t slots = node_aux(n);
        for (int64_t i = slots - 1; i >= 0; i--) {
          Node *s = cray_slot(n, i);
          if (s) release_stack.push_back(s);
        }
      }
      if (__builtin_expect(todo_atoms != 0, 0) && atom_chars(n)[0] == 't' &&
          is_todo_text(atom_chars(n)))
        todo_atoms--;
      free_atom_block(n);
    } else {
      Node *f = app_fun(n);
      Node *x = app_arg(n);
      if (todo_atoms && todo_finaliser && finalisers_enabled && is_todo_pair(f)) {
        // The node, unreachable now, still holds its children meanwhile.
        todo_finaliser(app_arg(f), x);
      }
      free_app((AppNode *)n);
      if (drop_child(f)) {
        release_stack.push_back(x); // after f's whole subtree
        n = f;
        continue;
      }
      if (drop_child(x)) {
        n = x;
        continue;
      }
    }
    // Next pending child that dies, if any.
    Node *next = nullptr;
    while (!next) {
      if (release_stack.size() == base) return;
      Node *c = release_stack.back();
      release_stack.pop_back();
      if (drop_child(c)) next = c;
    }
    n = next;
  }
}

void assign_value(Value &dst, const Value &src) {
  brem_assert(dst != nullptr);
  brem_assert(src != nullptr);
  Node *s = src;
  retain_node(s);
  release_node(dst);
  dst = s;
}

// ------------------------------------------------------------ atoms

// The value of a number text of 1..SMALL_INT_DIGITS bytes beginning with a
// digit when it is a hint text ("0", a numeral from 1 to 9, or "0" and
// such a numeral for its negative), else SMALL_INT_NONE.
static int64_t small_int_of_text(const uint8_t *t, int64_t n) {
  if (t[0] == '0') {
    if (n == 1) return 0;
    if (t[1] < '1' || t[1] > '9') return SMALL_INT_NONE; // "00..." is a numb
  }
  int64_t v = 0;
  for (int64_t i = t[0] == '0' ? 1 : 0; i < n; i++) {
    if (t[i] < '0' || t[i] > '9') return SMALL_INT_NONE;
    v = v * 10 + (t[i] - '0');
  }
  return t[0] == '0' ? -v : v;
}

static inline bool has_small_int_slot(uint8_t c, int64_t n) {
  return c >= '0' && c <= '9' && n <= SMALL_INT_DIGITS;
}

static inline void write_small_int_slot(Node *a, int64_t n, int64_t v) {
  memcpy((uint8_t *)a + small_int_slot_offset(n), &v, sizeof v);
}

Node *make_atom_raw(const void *p, int64_t n) {
  brem_assert(n >= 0);
  if (block_never_fits((uint64_t)n)) out_of_memory();
  uint8_t c = n ? ((const uint8_t *)p)[0] : 0;
  bool slot = has_small_int_slot(c, n);
  size_t size = slot ? small_int_slot_offset(n) + 8 : 8 + (size_t)n + 1;
  Node *a = alloc_atom_block(size);
  uint8_t *t = atom_chars(a);
  if (n) memcpy(t, p, (size_t)n);
  t[n] = 0;
  a->header = uint64_t(TAG_ATOM) << TAG_SHIFT;
  if ((c >= '0' && c <= '9') || c == '[') {
    if ((uint64_t)n < AUX_LIMIT) set_aux_field(a, (uint64_t)n);
    else if (c == '[') record_long_zits_length(a, n); // NUL bytes may follow
  }
  if (slot) write_small_int_slot(a, n, small_int_of_text(t, n));
  if (c == 't' && is_todo_text(t)) todo_atoms++;
  return a;
}

Node *make_small_int_atom(int64_t v) {
  brem_assert(v > -SMALL_INT_BOUND && v < SMALL_INT_BOUND);
  // The canonical hint text: "0" in front of the magnitude of a negative.
  uint8_t buf[24];
  int n = 0;
  uint64_t m = v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
  do {
    buf[sizeof buf - 1 - n++] = (uint8_t)('0' + m % 10);
    m /= 10;
  } while (m);
  if (v < 0) buf[sizeof buf - 1 - n++] = '0';
  Node *a = alloc_atom_block(small_int_slot_offset(n) + 8);
  uint8_t *t = atom_chars(a);
  memcpy(t, buf + sizeof buf - n, (size_t)n);
  t[n] = 0;
  a->header = (uint64_t(TAG_ATOM) << TAG_SHIFT) | (uint64_t(n) << AUX_SHIFT);
  write_small_int_slot(a, n, v);
  return a;
}

Node *make_atom(const char *text) {
  brem_assert(text != nullptr);
  return make_atom_raw(text, (int64_t)strlen(text));
}

Node *make_atom_from_bytes(ByteString bytes) {
  Node *a = make_atom_raw(bytes->data, bytes->length);
  release_bytes(bytes);
  return a;
}

Node *make_cray_atom(int64_t slots) {
  brem_assert(slots >= 0);
  brem_assert((uint64_t)slots < AUX_LIMIT);
  size_t n = 1 + 8 * (size_t)slots;
  Node *a = alloc_atom_block(8 + n + 1);
  uint8_t *t = atom_chars(a);
  t[0] = '\n';
  memset(t + 1, 0, n - 1);
  t[n] = 0;
  a->header = uint64_t(TAG_ATOM) << TAG_SHIFT;
  set_aux_field(a, (uint64_t)slots);
  return a;
}

Value make_empty_atom() {
  Node *a = make_atom("");
  retain_node(a);
  return a;
}

Value make_atom_value(const char *text) {
  brem_assert(text != nullptr);
  Node *a = make_atom(text);
  retain_node(a);
  return a;
}

Value atom_of_bytes(ByteString bytes) {
  Node *a = make_atom_from_bytes(bytes);
  retain_node(a);
  return a;
}

Value atom_of_bytes_checked(ByteString bytes) { return atom_of_bytes(bytes); }

// ------------------------------------------------------------ applications

Value make_application(Value f, Value x) {
  brem_assert(f != nullptr);
  brem_assert(x != nullptr);
  AppNode *a = alloc_app();
  a->header = 1;
  a->fun = f;
  a->arg = x;
  return (Node *)a;
}

Value build_application(Value f, Value x) { return make_application(f, x); }

Value apply1(const Value &f, const Value &x) {
  return make_application(copy_value(f), copy_value(x));
}

Value apply2(const Value &f, const Value &a, const Value &b) {
  return make_application(apply1(f, a), copy_value(b));
}

Value apply3(const Value &f, const Value &a, const Value &b, const Value &c) {
  return make_application(apply2(f, a, b), copy_value(c));
}

Value apply4(const Value &f, const Value &a, const Value &b, const Value &c,
             const Value &d) {
  return make_application(apply3(f, a, b, c), copy_value(d));
}

Value value_head(const Value &v) {
  brem_assert(v != nullptr);
  brem_assert(is_app(v));
  Node *f = app_fun(v);
  brem_assert(f != nullptr);
  retain_node(f);
  return f;
}

Value value_tail(const Value &v) {
  brem_assert(v != nullptr);
  brem_assert(is_app(v));
  Node *x = app_arg(v);
  brem_assert(x != nullptr);
  retain_node(x);
  return x;
}

// ------------------------------------------------------------ atom texts

bool atom_is(const Node *v, const char *s) {
  return is_atom(v) && strcmp((const char *)atom_chars(v), s) == 0;
}

// Length of a bracket text up to the ']' that closes its first '['.
static int64_t scan_bracket_length(const uint8_t *t) {
  int64_t depth = 0, i = 0;
  for (; t[i]; i++) {
    if (t[i] == '[') depth++;
    else if (t[i] == ']' && --depth == 0) return i + 1;
  }
  return i;
}

int64_t atom_length_of(const Node *v) {
  brem_assert(v != nullptr);
  if (is_app(v)) return 0;
  const uint8_t *t = atom_chars(v);
  switch (t[0]) {
  case ' ':
    return 9;
  case '(': {
    int64_t k = 1, m = 0;
    while (t[k] != ')' && t[k] != 0) m = m * 64 + digit_value(t[k++]);
    return k + 1 + m;
  }
  case '\n':
    return 1 + 8 * (int64_t)node_aux(v);
  default:
    break;
  }
  if ((t[0] >= '0' && t[0] <= '9') || t[0] == '[') {
    uint32_t aux = node_aux(v);
    if (aux) return aux;
    int64_t recorded = t[0] == '[' ? recorded_zits_length(v) : -1;
    if (recorded >= 0) return recorded;
  }
  return (int64_t)strlen((const char *)t);
}

int64_t atom_length(Value v) {
  int64_t n = atom_length_of(v);
  release_value(v);
  return n;
}

ByteString atom_text(const Value &v) {
  brem_assert(v != nullptr);
  if (is_app(v)) return make_bytes("");
  const uint8_t *t = atom_chars(v);
  uint8_t c = t[0];
  if ((c >= '0' && c <= '9') || c == '[') {
    uint32_t aux = node_aux(v);
    if (aux) return make_bytes_from(t, aux);
    int64_t recorded = c == '[' ? recorded_zits_length(v) : -1;
    if (recorded >= 0) return make_bytes_from(t, recorded);
    int64_t n = c == '[' ? scan_bracket_length(t)
                         : (int64_t)strlen((const char *)t);
    brem_assert((uint64_t)n >= AUX_LIMIT);
    return make_bytes_from(t, n);
  }
  if (c == '\n') return make_bytes_from(t, 1 + 8 * (int64_t)node_aux(v));
  return make_bytes_from(t, atom_length_of(v));
}
