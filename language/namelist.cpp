// namelist.cpp - name lists and the term queries that produce them; see
// namelist.h for the list form.
//
// The list operations walk their lists with loops, keeping the elements
// before the place of change and rebuilding them from the back. The term
// queries walk terms with an explicit stack and collect names in ordered
// maps, then build the list once: the results are those of merging the
// lists of the parts bottom-up, without the cost of repeated merges.
#include "language/namelist.h"

#include <map>
#include <vector>

#include "language/names.h"
#include "language/rewrite.h"
#include "runtime/annotate.h"
#include "runtime/intern.h"
#include "runtime/map.h"

namespace {

// Text order of two elements (an application reads as the empty text).
inline int element_compare(const Node *a, const Node *b) {
  return compare_atom_texts(a, b);
}

// Builds (e0 (e1 ... (en tail))) from borrowed elements and a borrowed
// tail, taking a reference to each.
Value rebuild_prefix(const std::vector<Node *> &prefix, Node *tail) {
  Value r = copy_value(tail);
  for (size_t i = prefix.size(); i-- > 0;)
    r = make_application(copy_value(prefix[i]), r);
  return r;
}

} // namespace

// ------------------------------------------------------------ list operations

NameList make_empty_list() { return make_atom_value("()"); }

NameList singleton_list(Value x) {
  brem_assert(x != nullptr);
  return make_application(x, make_empty_list());
}

NameList name_list_union(NameList a, NameList b) {
  brem_assert(a != nullptr && b != nullptr);
  // a and b hold every node the walk borrows until the result is built.
  std::vector<Node *> prefix;
  Node *pa = a, *pb = b, *tail;
  for (;;) {
    // union(empty, b) = b; union(a, empty) = a
    if (is_atom(pa)) {
      tail = pb;
      break;
    }
    if (is_atom(pb)) {
      tail = pa;
      break;
    }
    int c = element_compare(app_fun(pa), app_fun(pb));
    if (c == 0) {
      // (x r) u (x' s) = (x (r u s))
      prefix.push_back(app_fun(pa));
      pa = app_arg(pa);
      pb = app_arg(pb);
    } else if (c < 0) {
      // (x r) u (y s), x < y = (x (r u (y s)))
      prefix.push_back(app_fun(pa));
      pa = app_arg(pa);
    } else {
      prefix.push_back(app_fun(pb));
      pb = app_arg(pb);
    }
  }
  Value r = rebuild_prefix(prefix, tail);
  release_value(a);
  release_value(b);
  return r;
}

bool name_list_member(NameList list, Value name) {
  brem_assert(list != nullptr && name != nullptr);
  bool found = false;
  for (Node *p = list; is_app(p); p = app_arg(p)) {
    int c = element_compare(app_fun(p), name);
    if (c == 0) found = true;
    if (c >= 0) break;
  }
  release_value(list);
  release_value(name);
  return found;
}

// The place of name in the sorted list: the elements below name go onto
// prefix, outermost first, and the rest of the list is returned.
static Node *skip_below(Node *list, const Node *name, std::vector<Node *> &prefix) {
  Node *p = list;
  while (is_app(p) && element_compare(app_fun(p), name) < 0) {
    prefix.push_back(app_fun(p));
    p = app_arg(p);
  }
  return p;
}

NameList name_list_remove(NameList list, Value name) {
  brem_assert(list != nullptr && name != nullptr);
  // (h r) - n, h < n = (h (r - n))
  std::vector<Node *> prefix;
  Node *p = skip_below(list, name, prefix);
  Value r;
  if (is_app(p) && element_compare(app_fun(p), name) == 0)
    r = rebuild_prefix(prefix, app_arg(p)); // (n r) - n = r
  else if (prefix.empty())
    r = copy_value(list); // nothing before the place: the same list
  else
    r = rebuild_prefix(prefix, p);
  release_value(list);
  release_value(name);
  return r;
}

NameList name_list_insert(NameList list, Value name) {
  brem_assert(list != nullptr && name != nullptr);
  // insert((h r), n), h < n = (h insert(r, n))
  std::vector<Node *> prefix;
  Node *p = skip_below(list, name, prefix);
  Value r;
  if (is_app(p) && element_compare(app_fun(p), name) == 0) {
    // insert((n r), n) = (n r), its own element kept
    r = prefix.empty() ? copy_value(list) : rebuild_prefix(prefix, p);
    release_value(name);
  } else {
    // insert(l, n) = (n l) where l is empty or starts above n
    Value here = make_application(name, copy_value(p));
    r = rebuild_prefix(prefix, here);
    release_value(here);
  }
  release_value(list);
  return r;
}

int64_t list_length(Value list) {
  brem_assert(list != nullptr);
  int64_t n = 0;
  for (Node *p = list; is_app(p); p = app_arg(p)) n++;
  release_value(list);
  return n;
}

// ------------------------------------------------------------ term queries

namespace {

using TextSet = std::map<ByteString, Node *, BytesLess>;

// Releases the keys of a text map after building the list of its entries:
// the atom of each entry, or a new atom of its text when fresh is set.
NameList list_of_texts(TextSet &texts, bool fresh) {
  Value r = make_empty_list();
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    Value x = fresh ? atom_of_bytes(share_bytes(it->first))
                    : copy_value(it->second);
    r = make_application(x, r);
  }
  for (auto &e : texts) release_bytes(e.first);
  texts.clear();
  return r;
}

// The binders x of the binder nodes ({ x) and (\ x) of term whose text is
// (letters) or is not (!letters) one letter a to z.
NameList collect_binders(Value term, bool letters) {
  brem_assert(term != nullptr);
  TextSet found;
  std::vector<Node *> stack{term};
  while (!stack.empty()) {
    Node *t = stack.back();
    stack.pop_back();
    if (is_atom(t)) continue; // an atom binds nothing
    Node *f = app_fun(t), *x = app_arg(t);
    if (is_atom(f) && is_atom(x) &&
        (atom_chars(f)[0] == '{' || atom_chars(f)[0] == '\\')) {
      // A binder node: x is the binder.
      int64_t n = atom_length_of(x);
      if (is_local_name_bytes(atom_chars(x), n) == letters) {
        ByteString text = make_bytes_from(atom_chars(x), n);
        if (!found.emplace(text, x).second) release_bytes(text);
      }
      continue;
    }
    // (f x): the union of the binders of f and of x.
    stack.push_back(x);
    stack.push_back(f);
  }
  NameList r = list_of_texts(found, true);
  release_value(term);
  return r;
}

// True when the atom a is a global name other than "{" and "\".
bool names_something(const Node *a) {
  uint8_t c = atom_chars(a)[0];
  return c != '{' && c != '\\' &&
         is_global_name_bytes(atom_chars(a), atom_length_of(a));
}

// One step of the walk of unbound_names.
struct ScopeStep {
  enum Kind { VISIT, BIND, UNBIND } kind;
  Node *node;     // VISIT: the term to visit
  ByteString key; // BIND, UNBIND: the normalised binder text
};

} // namespace

NameList nonletter_binders(Value term) { return collect_binders(term, false); }

NameList letter_binders(Value term) { return collect_binders(term, true); }

NameList unbound_names(Value term) {
  brem_assert(term != nullptr);
  TextSet found;                              // text -> first free atom
  std::map<ByteString, int, BytesLess> bound; // binder text -> scope depth
  std::vector<ScopeStep> stack;
  stack.push_back({ScopeStep::VISIT, term, nullptr});
  while (!stack.empty()) {
    ScopeStep step = stack.back();
    stack.pop_back();
    if (step.kind == ScopeStep::BIND) {
      auto it = bound.find(step.key);
      if (it == bound.end())
        bound.emplace(step.key, 1);
      else {
        it->second++;
        release_bytes(step.key);
      }
      continue;
    }
    if (step.kind == ScopeStep::UNBIND) {
      auto it = bound.find(step.key);
      brem_assert(it != bound.end());
      if (--it->second == 0) {
        ByteString k = it->first;
        bound.erase(it);
        release_bytes(k);
      }
      release_bytes(step.key);
      continue;
    }
    Node *t = step.node;
    char kind = binder_kind_of(t);
    if (kind == 'u') {
      // ((\ y) b): unbound(b) without norm(y)
      Node *y = app_arg(app_fun(t));
      ByteString key = normalize_name(atom_text(y));
      stack.push_back({ScopeStep::UNBIND, nullptr, share_bytes(key)});
      stack.push_back({ScopeStep::VISIT, app_arg(t), nullptr});
      stack.push_back({ScopeStep::BIND, nullptr, key});
      continue;
    }
    if (kind == 'i') {
      // ((({ y) e) b): unbound(e) u (unbound(b) without norm(y))
      Node *y = app_arg(app_fun(app_fun(t)));
      ByteString key = normalize_name(atom_text(y));
      stack.push_back({ScopeStep::UNBIND, nullptr, share_bytes(key)});
      stack.push_back({ScopeStep::VISIT, app_arg(t), nullptr});
      stack.push_back({ScopeStep::BIND, nullptr, key});
      stack.push_back({ScopeStep::VISIT, app_arg(app_fun(t)), nullptr});
      continue;
    }
    if (is_app(t)) {
      // (f x): unbound(f) u unbound(x). An atom x that is no global name
      // adds nothing and is not queued, so a long left-nested term of
      // numbers keeps its stack short.
      Node *x = app_arg(t);
      if (is_app(x) || names_something(x))
        stack.push_back({ScopeStep::VISIT, x, nullptr});
      stack.push_back({ScopeStep::VISIT, app_fun(t), nullptr});
      continue;
    }
    // An atom: itself when it is a global name outside "{" and "\".
    if (!names_something(t)) continue;
    int64_t n = atom_length_of(t);
    ByteString text = make_bytes_from(atom_chars(t), n);
    if (bound.count(text) || !found.emplace(text, t).second)
      release_bytes(text);
  }
  brem_assert(bound.empty());
  NameList r = list_of_texts(found, false);
  release_value(term);
  return r;
}
