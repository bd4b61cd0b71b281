// rebuild.h - the bottom-up rebuild walk that the term rewrites share
// (substitute, rename_binder, expand_pair_binders, defuse_todo,
// wrap_places).
//
// rebuild_term(term, step) copies a term bottom-up without recursing
// natively: a stack of pending steps and a stack of finished results, both
// on the heap, so a chain of any depth is safe. The walk knows nothing of
// term shapes; the step struct says, node by node, what becomes of it:
//
//   step.visit(w, t)         t met for the first time: either w.give(r),
//                            the finished result of t, or w.then(t, op)
//                            followed by w.visit(part) for each part to
//                            rewrite first, the last one pushed being the
//                            first one done;
//   step.finish(w, t, op)    the parts pushed under (t, op) are done: take
//                            their results with w.take() (in reverse push
//                            order, the last one done first) and w.give the
//                            result of t.
//
// op is a step's own code, 1 to 7 (0 is the walk's visit). A step keeps
// its pass's node sharing: whatever it gives is what the recursive
// definition of the pass would return for that node, so a part it never
// pushes is shared or rebuilt exactly as the step decides.
//
// A pending step is one word (the node with its op in the low three bits,
// nodes being 8-byte aligned) and a result one word. The stacks are
// shared by every walk and used above the height a walk found, so a step
// may start another walk (placing markers evaluates, which may compile a
// text and wrap its places): the nested walk ends where it began. After an
// outermost walk, what a deep term made the stacks hold is given back.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/node.h"

namespace rebuild_detail {

struct Pending {
  uintptr_t bits;
  Pending(Node *n, uint8_t op) : bits((uintptr_t)n | op) {}
  Node *node() const { return (Node *)(bits & ~uintptr_t(7)); }
  uint8_t op() const { return (uint8_t)(bits & 7); }
};

inline std::vector<Pending> work;
inline std::vector<Node *> results;

// Gives back the room of a deep walk once no walk is running.
inline void trim_stacks() {
  constexpr size_t KEEP = 1 << 14;
  if (work.empty() && work.capacity() > KEEP) std::vector<Pending>().swap(work);
  if (results.empty() && results.capacity() > KEEP)
    std::vector<Node *>().swap(results);
}

} // namespace rebuild_detail

// The handle a step works through.
struct RebuildWalk {
  static constexpr uint8_t VISIT = 0;

  // Rewrite part before the steps pushed so far.
  void visit(Node *part) { rebuild_detail::work.push_back({part, VISIT}); }
  // Come back to t with op once the parts pushed after this are done.
  void then(Node *t, uint8_t op) {
    brem_assert(op != VISIT && op < 8);
    rebuild_detail::work.push_back({t, op});
  }
  // The result of the node being visited or finished (one reference).
  void give(Node *r) { rebuild_detail::results.push_back(r); }
  // The newest result not yet taken.
  Node *take() {
    Node *r = rebuild_detail::results.back();
    rebuild_detail::results.pop_back();
    return r;
  }

  // The application t: back to (t, op) after its function part and then
  // its argument part.
  void visit_parts(Node *t, uint8_t op) {
    then(t, op);
    visit(app_arg(t));
    visit(app_fun(t));
  }
  // The same for the parts of t that are applications; an atom part is
  // not walked and stands for itself (take_part).
  void visit_application_parts(Node *t, uint8_t op) {
    then(t, op);
    if (is_app(app_arg(t))) visit(app_arg(t));
    if (is_app(app_fun(t))) visit(app_fun(t));
  }
  // The result of a part pushed by visit_application_parts: the atom
  // itself, or the rewritten application. The argument part is taken
  // before the function part.
  Node *take_part(Node *part) { return is_atom(part) ? copy_value(part) : take(); }
  // (f x) -> (f' x'): the new application of the two newest results.
  void give_application() {
    Node *x = take();
    Node *f = take();
    give(make_application(f, x));
  }
};

// The term as step rewrites it (one reference); term is kept.
template <class Step> Node *rebuild_term(Node *term, Step &step) {
  using namespace rebuild_detail;
  brem_assert(term != nullptr);
  RebuildWalk w;
  const size_t work_base = work.size();
  const size_t result_base = results.size();
  work.push_back({term, RebuildWalk::VISIT});
  while (work.size() > work_base) {
    Pending item = work.back();
    work.pop_back();
    if (item.op() == RebuildWalk::VISIT)
      step.visit(w, item.node());
    else
      step.finish(w, item.node(), item.op());
  }
  brem_assert(results.size() == result_base + 1);
  Node *result = w.take();
  trim_stacks();
  return result;
}
