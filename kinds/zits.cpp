// zits.cpp - bracket texts: lengths, flattening, elements, order, the J/K
// tree conversions, the name mapping and the side table of long lengths
// and flattened copies.
#include "kinds/zits.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/annotate.h"

// ------------------------------------------------------------ side table

// Per node: the exact length of a bracket-text atom of 2^26 bytes or more
// (-1 for none), and the flattened copy of a concatenation whose address
// was handed out (one reference, or null). Allocated once and never freed,
// so nodes destroyed during the exit-time teardown still find it.
namespace {
struct ZitsSideEntry {
  int64_t long_length = -1;
  Node *flat = nullptr;
};
using ZitsSideTable = std::unordered_map<const Node *, ZitsSideEntry>;
ZitsSideTable &side_table() {
  static ZitsSideTable *table = new ZitsSideTable;
  return *table;
}
} // namespace

size_t zits_side_entries = 0;

void record_long_zits_length(Node *atom, int64_t n) {
  brem_assert(is_atom(atom));
  brem_assert((uint64_t)n >= AUX_LIMIT);
  ZitsSideTable &t = side_table();
  t[atom].long_length = n;
  zits_side_entries = t.size();
}

int64_t recorded_zits_length(const Node *atom) {
  if (zits_side_entries == 0) return -1;
  ZitsSideTable &t = side_table();
  auto it = t.find(atom);
  return it == t.end() ? -1 : it->second.long_length;
}

void drop_zits_side_entry(Node *n) {
  // Only long atoms (aux 0) and concatenations (tag 0x40) have entries.
  if (is_atom(n) ? node_aux(n) != 0 : (node_tag(n) & 0x7F) != TAG_ZITS) return;
  ZitsSideTable &t = side_table();
  auto it = t.find(n);
  if (it == t.end()) return;
  Node *flat = it->second.flat;
  t.erase(it);
  zits_side_entries = t.size();
  release_node(flat); // after the erase: its own destruction may look here
}

// ------------------------------------------------------------ small helpers

namespace {

Value new_atom(const char *s) { return make_atom_value(s); }

Value new_atom_of(const void *p, int64_t n) {
  Node *a = make_atom_raw(p, n);
  retain_node(a);
  return a;
}

// ((J f) r), both consumed.
Value j_cell(Value f, Value r) {
  return make_application(make_application(new_atom("J"), f), r);
}

// Byte length of a bracket-text atom's text.
int64_t atom_zits_length(const Node *a) {
  uint32_t aux = node_aux(a);
  if (aux) return aux;
  int64_t n = recorded_zits_length(a);
  if (n >= 0) return n;
  return (int64_t)strlen((const char *)atom_chars(a));
}

// The name of the character c, or null for '[' and ']'. Owned by the table.
const ByteRecord *name_of_char(uint8_t c) {
  ByteRecord probe{1, &c, 1}; // borrowed: the lookup neither keeps nor frees it
  NameTextMap &table = char_name_table();
  auto it = table.find(&probe);
  return it == table.end() ? nullptr : it->second;
}

// Where the last element of the inner bytes t[lo, hi) begins (lo < hi); the
// element ends at hi. A final ']' walks back to its partner; one without a
// partner inside [lo, hi) is an element of its own, like any other byte.
int64_t last_element_start(const uint8_t *t, int64_t lo, int64_t hi) {
  brem_assert(lo < hi);
  int64_t p = hi - 1;
  if (t[p] != ']') return p;
  int64_t depth = 1;
  for (int64_t q = p - 1; q >= lo; q--) {
    if (t[q] == ']') depth++;
    else if (t[q] == '[' && --depth == 0) return q;
  }
  return p;
}

// The element t[p, hi) as a bracket text: a group as it stands, a
// character as its name, a bracket on its own as "[]".
Value element_value(const uint8_t *t, int64_t p, int64_t hi) {
  if (hi - p > 1) return new_atom_of(t + p, hi - p);
  const ByteRecord *name = t[p] == '[' || t[p] == ']' ? nullptr : name_of_char(t[p]);
  if (!name) return new_atom("[]");
  return new_atom_of(name->data, name->length);
}

// ------------------------------------------------------------ flattening

enum WalkOp : uint8_t { W_FULL, W_BODY, W_ELEM, W_CHECK, W_CLOSE };
struct WalkItem {
  const Node *n;
  int64_t pos;
  WalkOp op;
};

// Appends T(v) of zits data v to out. FULL writes a whole text, BODY a
// text without its final byte, ELEM an appended element (a character's
// name becomes the character: CHECK looks at what FULL wrote from pos on).
//   T((a b)) = BODY(a) ELEM(b) "]";  BODY((a b)) = BODY(a) ELEM(b)
// When the text appended to out since pos is the name of a character,
// that character replaces it.
void collapse_char_name(std::string &out, int64_t pos) {
  int64_t n = (int64_t)out.size() - pos;
  int code = char_name_code((const uint8_t *)out.data() + pos, n);
  if (code >= 0) {
    out.resize((size_t)pos);
    out.push_back((char)code);
  }
}

void append_zits_text(std::string &out, const Node *v) {
  std::vector<WalkItem> stack;
  stack.push_back({v, 0, W_FULL});
  while (!stack.empty()) {
    WalkItem w = stack.back();
    stack.pop_back();
    switch (w.op) {
    case W_FULL:
      if (is_atom(w.n)) {
        out.append((const char *)atom_chars(w.n), (size_t)atom_zits_length(w.n));
      } else {
        stack.push_back({nullptr, 0, W_CLOSE});
        stack.push_back({w.n, 0, W_BODY});
      }
      break;
    case W_BODY:
      if (is_atom(w.n)) {
        int64_t n = atom_zits_length(w.n);
        out.append((const char *)atom_chars(w.n), (size_t)(n >= 2 ? n - 1 : n));
      } else {
        stack.push_back({app_arg(w.n), 0, W_ELEM});
        stack.push_back({app_fun(w.n), 0, W_BODY});
      }
      break;
    case W_ELEM:
      if (is_atom(w.n)) {
        int64_t n = atom_zits_length(w.n);
        int code = char_name_code(atom_chars(w.n), n);
        if (code >= 0) out.push_back((char)code);
        else out.append((const char *)atom_chars(w.n), (size_t)n);
      } else {
        uint32_t known = node_aux(w.n);
        if (known == 0 || (known >= CHAR_NAME_MIN_LENGTH && known <= CHAR_NAME_MAX_LENGTH))
          stack.push_back({nullptr, (int64_t)out.size(), W_CHECK});
        stack.push_back({w.n, 0, W_FULL});
      }
      break;
    case W_CHECK:
      collapse_char_name(out, w.pos);
      break;
    case W_CLOSE:
      out.push_back(']');
      break;
    }
  }
}

// A new atom holding T(v) of the concatenation v (kept).
Value flatten_node(Node *v) {
  std::string text;
  uint32_t known = node_aux(v);
  if (known) text.reserve(known);
  append_zits_text(text, v);
  return new_atom_of(text.data(), (int64_t)text.size());
}

// True when T(v) is a character's name; len is its length.
bool text_is_char_name(const Node *v, int64_t len) {
  if (len < CHAR_NAME_MIN_LENGTH || len > CHAR_NAME_MAX_LENGTH) return false;
  if (is_atom(v)) return char_name_code(atom_chars(v), len) >= 0;
  std::string text; // at most 24 bytes
  append_zits_text(text, v);
  return char_name_code((const uint8_t *)text.data(), (int64_t)text.size()) >= 0;
}

// The inner bytes of a bracket text, in place for an atom and flattened
// into buf for a concatenation.
struct InnerView {
  const uint8_t *p;
  int64_t n;
  std::string buf;
};

void inner_view(Node *v, InnerView &w) {
  const uint8_t *t;
  int64_t len;
  if (is_atom(v)) {
    t = atom_chars(v);
    len = atom_zits_length(v);
  } else {
    append_zits_text(w.buf, v);
    t = (const uint8_t *)w.buf.data();
    len = (int64_t)w.buf.size();
  }
  w.p = t + 1;
  w.n = len >= 2 ? len - 2 : 0;
}

} // namespace

// ------------------------------------------------------------ making

Value make_zits_from(const void *p, int64_t n) {
  brem_assert(n >= 0);
  ByteString text = make_bytes_of_length(n + 2);
  text->data[0] = '[';
  if (n) memcpy(text->data + 1, p, (size_t)n);
  text->data[n + 1] = ']';
  return atom_of_bytes(text);
}

Value make_zits(ByteString bytes) {
  Value v = make_zits_from(bytes->data, bytes->length);
  release_bytes(bytes);
  return v;
}

Value zits_flatten(Value v) {
  brem_assert(node_is_zits_data(v));
  if (is_atom(v)) return v;
  Value flat = flatten_node(v);
  release_value(v);
  return flat;
}

// ------------------------------------------------------------ reading

ByteString zits_bytes(Value v) {
  brem_assert(node_is_zits_data(v));
  InnerView w;
  inner_view(v, w);
  ByteString b = make_bytes_from(w.p, w.n);
  release_value(v);
  return b;
}

namespace {
// A node whose length is being computed: stage 0 wants its function part's
// length, stage 1 its argument's, stage 2 has both.
struct LengthFrame {
  Node *n;
  int stage;
  int64_t head;
};

// The length of a node when the header knows it, else -1.
inline int64_t known_length(Node *n) {
  if (is_atom(n)) return atom_zits_length(n);
  uint32_t aux = node_aux(n);
  return aux ? (int64_t)aux : -1;
}
} // namespace

// Length of T(v): len(a) + 1 when T(b) is a character's name, else
// len(a) + len(b); computed bottom-up over the nodes that do not cache it.
int64_t zits_length_of(Node *v) {
  brem_assert(node_is_zits_data(v));
  int64_t known = known_length(v);
  if (known >= 0) return known;
  std::vector<LengthFrame> stack;
  stack.push_back({v, 0, 0});
  int64_t ret = 0;
  while (!stack.empty()) {
    LengthFrame &f = stack.back();
    if (f.stage == 0) {
      f.stage = 1;
      Node *a = app_fun(f.n);
      ret = known_length(a);
      if (ret < 0) {
        stack.push_back({a, 0, 0});
        continue;
      }
    }
    LengthFrame &g = stack.back();
    if (g.stage == 1) {
      g.head = ret;
      g.stage = 2;
      Node *b = app_arg(g.n);
      ret = known_length(b);
      if (ret < 0) {
        stack.push_back({b, 0, 0});
        continue;
      }
    }
    LengthFrame &h = stack.back();
    int64_t elem = text_is_char_name(app_arg(h.n), ret) ? 1 : ret;
    ret = h.head + elem;
    stack.pop_back();
  }
  return ret;
}

int64_t zits_length(Value v) {
  int64_t n = zits_length_of(v);
  release_value(v);
  return n;
}

bool zits_is_empty_of(Node *v) {
  brem_assert(node_is_zits_data(v));
  return is_atom(v) && atom_zits_length(v) <= 2;
}

bool zits_is_empty(Value v) {
  bool r = zits_is_empty_of(v);
  release_value(v);
  return r;
}

Value zits_first(Value v) {
  brem_assert(!zits_is_empty_of(v));
  Value r;
  if (is_app(v)) {
    r = value_head(v);
  } else {
    // [e1 .. ek] -> [e1 .. ek-1]
    const uint8_t *t = atom_chars(v);
    int64_t len = atom_zits_length(v);
    int64_t p = last_element_start(t, 1, len - 1);
    ByteString text = make_bytes_of_length(p + 1);
    memcpy(text->data, t, (size_t)p);
    text->data[p] = ']';
    r = atom_of_bytes(text);
  }
  release_value(v);
  return r;
}

Value zits_rest(Value v) {
  brem_assert(!zits_is_empty_of(v));
  Value r;
  if (is_app(v)) {
    r = value_tail(v);
  } else {
    // [e1 .. ek] -> ek
    const uint8_t *t = atom_chars(v);
    int64_t hi = atom_zits_length(v) - 1;
    r = element_value(t, last_element_start(t, 1, hi), hi);
  }
  release_value(v);
  return r;
}

const uint8_t *zits_text_address(const Value &v) {
  brem_assert(node_is_zits_data(v));
  if (is_atom(v)) return atom_chars(v);
  ZitsSideTable &t = side_table();
  auto it = t.find(v);
  if (it != t.end() && it->second.flat) return atom_chars(it->second.flat);
  // Made before the entry: a long copy records its own length there.
  Node *flat = flatten_node(v);
  t[v].flat = flat;
  zits_side_entries = t.size();
  return atom_chars(flat);
}

// ------------------------------------------------------------ order

int zits_compare(Node *a, Node *b) {
  brem_assert(node_is_zits_data(a));
  brem_assert(node_is_zits_data(b));
  InnerView x, y;
  inner_view(a, x);
  inner_view(b, y);
  int64_t n = x.n < y.n ? x.n : y.n;
  int c = n ? memcmp(x.p, y.p, (size_t)n) : 0;
  if (c) return c < 0 ? -1 : 1;
  return x.n < y.n ? -1 : x.n > y.n ? 1 : 0;
}

bool zits_less(Value a, Value b) {
  bool r = zits_compare(a, b) < 0;
  release_value(a);
  release_value(b);
  return r;
}

bool zits_greater_equal(Value a, Value b) {
  bool r = zits_compare(a, b) >= 0;
  release_value(a);
  release_value(b);
  return r;
}

// ------------------------------------------------------------ J/K trees

namespace {

// The J/K tree of the bracket text t[0, len), read forward with one
// accumulator per open group: K to begin with, ((J acc) e) for each element
// e. An unpartnered bracket adds the tree of "[]", K. The partnerless '['
// are found first by a backward pass (the forward pass finds the ']').
Value text_to_list(const uint8_t *t, int64_t len) {
  int64_t lo = 1, hi = len - 1;
  if (hi <= lo) return new_atom("K");
  std::vector<int64_t> lone_opens; // descending
  int64_t depth = 0;
  for (int64_t q = hi - 1; q >= lo; q--) {
    if (t[q] == ']') {
      depth++;
    } else if (t[q] == '[') {
      if (depth == 0) lone_opens.push_back(q);
      else depth--;
    }
  }
  std::vector<Value> acc;
  acc.push_back(new_atom("K"));
  for (int64_t q = lo; q < hi; q++) {
    uint8_t c = t[q];
    if (c == '[') {
      if (!lone_opens.empty() && lone_opens.back() == q) {
        lone_opens.pop_back();
        acc.back() = j_cell(acc.back(), new_atom("K"));
      } else {
        acc.push_back(new_atom("K"));
      }
    } else if (c == ']') {
      if (acc.size() == 1) {
        acc.back() = j_cell(acc.back(), new_atom("K"));
      } else {
        Value group = acc.back();
        acc.pop_back();
        acc.back() = j_cell(acc.back(), group);
      }
    } else {
      const ByteRecord *name = name_of_char(c);
      brem_assert(name != nullptr);
      acc.back() = j_cell(acc.back(), text_to_list(name->data, name->length));
    }
  }
  brem_assert(acc.size() == 1);
  return acc[0];
}

struct ListFrame {
  Node *n;
  int stage;
};

} // namespace

// (a b) -> ((J list(a)) list(b)); an atom is read by text_to_list.
Value zits_to_list(Value v) {
  brem_assert(node_is_zits_data(v));
  std::vector<ListFrame> stack;
  std::vector<Value> done;
  stack.push_back({v, 0});
  while (!stack.empty()) {
    ListFrame &f = stack.back();
    if (is_atom(f.n)) {
      done.push_back(text_to_list(atom_chars(f.n), atom_zits_length(f.n)));
      stack.pop_back();
    } else if (f.stage == 0) {
      f.stage = 1;
      stack.push_back({app_fun(f.n), 0});
    } else if (f.stage == 1) {
      f.stage = 2;
      stack.push_back({app_arg(f.n), 0});
    } else {
      Value r = done.back();
      done.pop_back();
      Value l = done.back();
      done.pop_back();
      done.push_back(j_cell(l, r));
      stack.pop_back();
    }
  }
  release_value(v);
  return done[0];
}

namespace {

inline bool atom_begins(const Node *n, uint8_t c) {
  return is_atom(n) && atom_chars(n)[0] == c;
}

// ((J a) b): an application whose function part is an application whose
// function part is an atom beginning with 'J'.
inline bool is_j_cell(const Node *n) {
  return is_app(n) && is_app(app_fun(n)) && atom_begins(app_fun(app_fun(n)), 'J');
}

// Appends the text of the J/K tree t to out, as append_zits_text does for
// zits data: K is "[]", ((J a) b) is BODY(a) ELEM(b) "]". False when some
// part has another shape.
bool append_list_text(std::string &out, const Node *t) {
  std::vector<WalkItem> stack;
  stack.push_back({t, 0, W_FULL});
  while (!stack.empty()) {
    WalkItem w = stack.back();
    stack.pop_back();
    switch (w.op) {
    case W_FULL:
    case W_BODY:
      if (is_atom(w.n)) {
        if (!atom_begins(w.n, 'K')) return false;
        out.append(w.op == W_FULL ? "[]" : "[");
      } else {
        if (!is_j_cell(w.n)) return false;
        if (w.op == W_FULL) stack.push_back({nullptr, 0, W_CLOSE});
        stack.push_back({app_arg(w.n), 0, W_ELEM});
        stack.push_back({app_arg(app_fun(w.n)), 0, W_BODY});
      }
      break;
    case W_ELEM:
      stack.push_back({nullptr, (int64_t)out.size(), W_CHECK});
      stack.push_back({w.n, 0, W_FULL});
      break;
    case W_CHECK:
      collapse_char_name(out, w.pos);
      break;
    case W_CLOSE:
      out.push_back(']');
      break;
    }
  }
  return true;
}

} // namespace

Value list_to_zits(Value tree) {
  brem_assert(tree != nullptr);
  std::string text;
  Value r = append_list_text(text, tree) ? new_atom_of(text.data(), (int64_t)text.size())
                                         : new_atom("Z");
  release_value(tree);
  return r;
}

// ------------------------------------------------------------ name mapping

namespace {

// A group being mapped, met at its closing byte `close` by the backward
// scan. While trailing, its elements seen so far (read from the end) are
// groups and lone brackets, mapped into kids (last element first); the
// first character, or group that is a character's name, ends that: the
// group is in prefix mode, everything before prefix_end stays one atom,
// and the scan only counts brackets until the group's '['.
struct MapFrame {
  int64_t close;
  int64_t prefix_end;
  int64_t depth;
  bool prefix;
  std::vector<Value> kids;
};

// M of the group t[open, f.close]: the prefix atom (or "[]" when every
// element is mapped) applied to the mapped elements in order. whole is the
// atom itself when the group is the atom's whole text.
Value build_mapped(const uint8_t *t, int64_t open, MapFrame &f, Node *whole) {
  Value r;
  if (!f.prefix) {
    r = new_atom("[]");
  } else if (whole && f.prefix_end == f.close) {
    r = copy_value(whole);
  } else {
    int64_t n = f.prefix_end - open;
    ByteString text = make_bytes_of_length(n + 1);
    memcpy(text->data, t + open, (size_t)n);
    text->data[n] = ']';
    r = atom_of_bytes(text);
  }
  for (size_t i = f.kids.size(); i-- > 0;) r = make_application(r, f.kids[i]);
  f.kids.clear();
  return r;
}

// zits_map_names of an atom (kept), in one backward scan of its text.
Value map_names_atom(Node *a) {
  const uint8_t *t = atom_chars(a);
  int64_t len = atom_zits_length(a);
  int64_t lo = 1, hi = len - 1;
  if (hi <= lo) return len == 2 && t[1] == ']' ? copy_value(a) : new_atom("[]");
  // The partnerless ']', ascending, by a forward pass; the partnerless '['
  // show in the scan as a '[' met with no group open.
  std::vector<int64_t> lone_closes;
  int64_t depth = 0;
  for (int64_t q = lo; q < hi; q++) {
    if (t[q] == '[') {
      depth++;
    } else if (t[q] == ']') {
      if (depth == 0) lone_closes.push_back(q);
      else depth--;
    }
  }
  std::vector<MapFrame> frames;
  frames.push_back({hi, 0, 0, false, {}});
  for (int64_t q = hi - 1;; q--) {
    bool root = frames.size() == 1;
    if (root && (frames[0].prefix || q < lo)) return build_mapped(t, 0, frames[0], a);
    brem_assert(q >= lo); // a partnered group closes inside the text
    MapFrame &f = frames.back();
    uint8_t c = t[q];
    bool closes_group = false;
    if (f.prefix) {
      if (c == ']') f.depth++;
      else if (c == '[' && f.depth-- == 0) closes_group = true;
    } else if (c == ']') {
      if (root && !lone_closes.empty() && lone_closes.back() == q) {
        lone_closes.pop_back();
        f.kids.push_back(new_atom("[]"));
      } else {
        frames.push_back({q, 0, 0, false, {}});
      }
    } else if (c == '[') {
      if (root) f.kids.push_back(new_atom("[]"));
      else closes_group = true;
    } else {
      f.prefix = true;
      f.prefix_end = q + 1;
    }
    if (!closes_group) continue;
    MapFrame child = std::move(frames.back());
    frames.pop_back();
    MapFrame &parent = frames.back();
    if (char_name_code(t + q, child.close - q + 1) >= 0) {
      // The group is a character's name: a character for its parent.
      for (Value k : child.kids) release_value(k);
      parent.prefix = true;
      parent.prefix_end = child.close + 1;
    } else {
      parent.kids.push_back(build_mapped(t, q, child, nullptr));
    }
  }
}

struct MapTask {
  Node *n; // one reference, or null for an application step
};

} // namespace

// M([])    = []
// M(v)     = v flattened, when its last element is a character
// M(v)     = (M(first v) M(rest v)) otherwise
Value zits_map_names(Value v) {
  brem_assert(node_is_zits_data(v));
  std::vector<MapTask> tasks;
  std::vector<Value> done;
  tasks.push_back({v});
  while (!tasks.empty()) {
    Node *n = tasks.back().n;
    tasks.pop_back();
    if (!n) {
      Value x = done.back();
      done.pop_back();
      Value f = done.back();
      done.pop_back();
      done.push_back(make_application(f, x));
      continue;
    }
    if (is_atom(n)) {
      done.push_back(map_names_atom(n));
    } else {
      Node *b = app_arg(n);
      Value r = is_atom(b) ? copy_value(b) : flatten_node(b);
      if (text_is_char_name(r, atom_zits_length(r))) {
        release_value(r);
        done.push_back(flatten_node(n));
      } else {
        tasks.push_back({nullptr});
        tasks.push_back({r});
        tasks.push_back({copy_value(app_fun(n))});
      }
    }
    release_value(n);
  }
  return done[0];
}

// ------------------------------------------------------------ texts

ByteString zits_append(const ByteString &s, const ByteString &e) {
  // s ++ e: s without its final byte, e (or its character), "]".
  int code = char_name_code(e->data, e->length);
  int64_t keep = s->length >= 2 ? s->length - 1 : s->length;
  int64_t elen = code >= 0 ? 1 : e->length;
  ByteString r = make_bytes_of_length(keep + elen + 1);
  memcpy(r->data, s->data, (size_t)keep);
  if (code >= 0) r->data[keep] = (uint8_t)code;
  else memcpy(r->data + keep, e->data, (size_t)elen);
  r->data[keep + elen] = ']';
  return r;
}

int64_t zits_last_start(const ByteString &s) {
  brem_assert(s->length > 2);
  return last_element_start(s->data, 1, s->length - 1);
}

ByteString zits_drop_last(const ByteString &s) {
  int64_t p = zits_last_start(s);
  ByteString r = make_bytes_of_length(p + 1);
  memcpy(r->data, s->data, (size_t)p);
  r->data[p] = ']';
  return r;
}

ByteString zits_last(const ByteString &s) {
  int64_t p = zits_last_start(s);
  int64_t hi = s->length - 1;
  if (hi - p > 1) return make_bytes_from(s->data + p, hi - p);
  uint8_t c = s->data[p];
  const ByteRecord *name = c == '[' || c == ']' ? nullptr : name_of_char(c);
  if (!name) return make_bytes("[]");
  return make_bytes_from(name->data, name->length);
}

// ------------------------------------------------------------ the machine

Value reduce_zits_head(Value h, Value x) {
  brem_assert(x != nullptr);
  if (zits_is_empty_of(h)) {
    // ([] x) -> ((x (X J)) K)
    release_value(h);
    Value xj = make_application(new_atom("X"), new_atom("J"));
    return make_application(make_application(x, xj), new_atom("K"));
  }
  if (atom_begins(x, 'G')) {
    // (h G) -> ((V first) rest)
    release_value(x);
    Value first = zits_first(copy_value(h));
    Value rest = zits_rest(h);
    return make_application(make_application(new_atom("V"), first), rest);
  }
  // (h x) -> ((x (X J)) list)
  Value list = zits_to_list(h);
  Value xj = make_application(new_atom("X"), new_atom("J"));
  return make_application(make_application(x, xj), list);
}
