// intern.cpp - the structural order of values and the intern table; see
// intern.h for the order and the table's invariants.
#include "runtime/intern.h"

#include <cstring>
#include <vector>

#include "runtime/annotate.h"

// ------------------------------------------------------------ order

int compare_atom_texts(const Node *a, const Node *b) {
  int64_t la = atom_length_of(a);
  int64_t lb = atom_length_of(b);
  int64_t common = la < lb ? la : lb;
  if (common > 0) {
    int c = memcmp(atom_chars(a), atom_chars(b), (size_t)common);
    if (c != 0) return c;
  }
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

namespace {

// Argument pairs still to be compared once the function parts above them
// are equal. The first few live on the native stack.
struct PairStack {
  struct Pair {
    const Node *a, *b;
  };
  Pair inline_pairs[32];
  int inline_count = 0;
  std::vector<Pair> more;

  bool empty() const { return inline_count == 0 && more.empty(); }
  void push(const Node *a, const Node *b) {
    if (more.empty() && inline_count < 32)
      inline_pairs[inline_count++] = {a, b};
    else
      more.push_back({a, b});
  }
  Pair pop() {
    if (!more.empty()) {
      Pair p = more.back();
      more.pop_back();
      return p;
    }
    return inline_pairs[--inline_count];
  }
};

} // namespace

int compare_nodes(const Node *a, const Node *b) {
  brem_assert(a != nullptr && b != nullptr);
  PairStack pending;
  for (;;) {
    if (a != b) {
      bool a_atom = is_atom(a), b_atom = is_atom(b);
      if (a_atom != b_atom) return a_atom ? -1 : 1;
      if (a_atom) {
        int c = compare_atom_texts(a, b);
        if (c != 0) return c;
      } else {
        // (Fa Xa) against (Fb Xb): the function parts decide first, the
        // argument parts after them. Identical arguments need no visit.
        if (app_arg(a) != app_arg(b)) pending.push(app_arg(a), app_arg(b));
        a = app_fun(a);
        b = app_fun(b);
        continue;
      }
    }
    if (pending.empty()) return 0;
    PairStack::Pair p = pending.pop();
    a = p.a;
    b = p.b;
  }
}

uint8_t compare_values(Value a, Value b) {
  int c = compare_nodes(a, b);
  release_value(a);
  release_value(b);
  return c < 0 ? ORDER_BEFORE : (c > 0 ? ORDER_AFTER : ORDER_EQUAL);
}

// The same answer as compare_values on copies of a and b, without the
// reference traffic.
bool intern_less(const Value &a, const Value &b) {
  return compare_nodes(a, b) < 0;
}

// ------------------------------------------------------------ the table

namespace {

// Owns the table for the process. Being a function-local static, it is
// destroyed at exit in reverse order of creation relative to the other
// global tables; finalisers must not run by then.
struct InternTableHolder {
  InternTable table;
  ~InternTableHolder() {
    finalisers_enabled = false;
    destroy_intern_table();
  }
};

} // namespace

InternTable &intern_table() {
  static InternTableHolder holder;
  return holder.table;
}

InternTable::iterator intern_set_insert(InternTable &table, Value v) {
  brem_assert(v != nullptr);
  auto [it, inserted] = table.insert(v);
  if (!inserted) {
    // Keep the element in place, holding the newer handle.
    Value old = *it;
    const_cast<Value &>(*it) = v;
    release_value(old);
  }
  return it;
}

void intern_set_erase(InternTable &table, InternTable::iterator it) {
  brem_assert(it != table.end());
  Value v = *it;
  table.erase(it);
  release_value(v);
}

void destroy_intern_table() {
  InternTable &table = intern_table();
  while (!table.empty()) intern_set_erase(table, table.begin());
}

// ------------------------------------------------------------ interning

namespace {

struct InternFrame {
  Value v;       // the value being interned (one reference)
  Value fun;     // its interned function part, once known
  int stage;     // 0 look up, 1 function part done, 2 argument part done
};

} // namespace

Value intern_value(Value v) {
  brem_assert(v != nullptr);
  InternTable &table = intern_table();
  std::vector<InternFrame> stack;
  stack.push_back({v, nullptr, 0});
  Value result = nullptr; // the answer of the frame finished last
  while (!stack.empty()) {
    size_t top = stack.size() - 1;
    Value w = stack[top].v;
    switch (stack[top].stage) {
    case 0: {
      auto it = table.find(w);
      if (it != table.end()) {
        // An equal value is stored: share it.
        result = copy_value(*it);
        release_value(w);
        stack.pop_back();
        break;
      }
      if (is_atom(w)) {
        // One reference for the table, one for the answer.
        retain_node(w);
        intern_set_insert(table, w);
        result = w;
        stack.pop_back();
        break;
      }
      stack[top].stage = 1;
      stack.push_back({copy_value(app_fun(w)), nullptr, 0});
      break;
    }
    case 1:
      stack[top].fun = result;
      stack[top].stage = 2;
      stack.push_back({copy_value(app_arg(w)), nullptr, 0});
      break;
    default: {
      Value f = stack[top].fun;
      Value x = result;
      if (f == app_fun(w) && x == app_arg(w)) {
        // Both parts are already the shared nodes: store w itself.
        release_value(f);
        release_value(x);
        retain_node(w);
        intern_set_insert(table, w);
        result = w;
      } else {
        // (F X) with F ~ F', X ~ X'  =>  store the new node (F' X').
        Value n = make_application(f, x);
        retain_node(n);
        intern_set_insert(table, n);
        release_value(w);
        result = n;
      }
      stack.pop_back();
      break;
    }
    }
  }
  return result;
}

void unintern_value(Value v) {
  brem_assert(v != nullptr);
  InternTable &table = intern_table();
  // Each step holds a part w of v and, once an equal value s was found
  // above it, the matching part of s as a search key: the table holds at
  // most one value equal to w, so searching for that part finds the same
  // element, and finds a stored part at its own node without walking w.
  // Function parts are visited, with everything below them, before the
  // argument parts: the function part sits on top of the stack.
  struct Step {
    Value w;    // one reference
    Value twin; // null, or a value equal to w (one reference)
  };
  std::vector<Step> stack;
  stack.push_back({v, nullptr});
  while (!stack.empty()) {
    Step step = stack.back();
    stack.pop_back();
    Value w = step.w;
    bool normal = is_normal_form(copy_value(w));
    auto it = table.end();
    if (!normal) it = table.find(step.twin ? step.twin : w);
    if (it != table.end()) {
      Value s = copy_value(*it); // stays alive past the erase
      intern_set_erase(table, it);
      if (is_app(w)) {
        stack.push_back({copy_value(app_arg(w)), copy_value(app_arg(s))});
        stack.push_back({copy_value(app_fun(w)), copy_value(app_fun(s))});
      }
      release_value(s);
    }
    if (step.twin) release_value(step.twin);
    release_value(w);
  }
}
