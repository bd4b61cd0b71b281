// plan.cpp - compiling definition bodies into plans, and running them; see
// plan.h.
//
// A plan is a list of steps (Op) over one activation: a step's operands
// are the values of letters (slots), closed subterms of the body (consts)
// and the stack, on which every step that is no tail leaves the value it
// computed. The steps of a body follow the machine's order: the arguments
// of a call leftmost first, then the call; for a call given more
// arguments, the branch arms after it. Contexts (Context) say, for every
// value a step may wait for, which frames the machine would hold meanwhile,
// from the body's root outwards: they are made when a plan may not go on.
#include "language/plan.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "language/machine.h"
#include "language/resolve.h"
#include "language/rewrite.h"
#include "primitives/word_ops.h"
#include "runtime/out_of_memory.h"

namespace {

constexpr uint16_t NO_CONTEXT = 0xFFFF;
constexpr int MAX_ARGUMENTS = 16; // a longer spine stays a template
constexpr int MAX_STACK = 32;
constexpr int MAX_DEPTH = 48; // deeper subterms stay templates
constexpr size_t MAX_CONSTS = 255;
constexpr size_t MAX_CHAIN = 2 * MAX_DEPTH + 2;

enum OperandKind : uint8_t { OPERAND_LETTER, OPERAND_CONST, OPERAND_STACK };

// Where a step takes a value: a letter's slot (moved out of it at its last
// use, else copied), a const, or the stack (in order, from below the top).
struct Operand {
  OperandKind kind;
  uint8_t index;
  bool move;
};

enum OpCode : uint8_t {
  OP_CALL,   // the call of node on the operands
  OP_TERM,   // the template node with the letters' values put in
  OP_RETURN, // the operand is the body's value
  OP_PUSH,   // the operand onto the stack (a branch arm's value)
  OP_JUMP,   // on at then_pc
};

enum TargetKind : uint8_t { TARGET_BUILTIN, TARGET_DEFINITION };

struct Op {
  OpCode code;
  TargetKind target;
  WordOp word;      // the builtin's machine-word case
  uint8_t n;        // operands of a call: the arguments its head takes
  uint8_t extras;   // arguments of the spine beyond them
  uint8_t stacked;  // operands taken from the stack
  bool tail;        // the activation ends with this step
  bool branch;      // a K or H of the call selects then_pc or else_pc
  bool hand_over;   // the machine's argument frame of the last call does the rest
  uint16_t first;   // first operand
  uint16_t ctx;     // context of the step's value (of the call's, with extras)
  uint16_t join_ctx; // context of the value of the whole spine
  uint16_t then_pc, else_pc, join_pc;
  uint32_t release; // slots released after a template, or after the frames of extras
  uint32_t release_then, release_else; // slots released entering an arm
  Node *node;       // the head called, or the template
  Node *spine;      // a call's spine in the body
  Node *prefix;     // a hand-over's constant prefix (retained), or null
  BuiltinRegistryEntry *builtin;
  NameValueEntry *definition;
};

enum ContextKind : uint8_t {
  CONTEXT_ARGUMENT, // argument i of (head a1 .. ak) is being evaluated
  CONTEXT_EXTRAS,   // (head a1 .. ak) of the spine (head a1 .. an) is
};

// The frames the machine holds while a value is computed, above those of
// the parent: for CONTEXT_ARGUMENT the function frames of a(i+1) .. ak
// (ak deepest) and the argument frame (head v1 .. v(i-1)), the values
// being the operands from first on; for CONTEXT_EXTRAS the function frames
// of a(k+1) .. an (an deepest).
struct Context {
  uint16_t parent;
  ContextKind kind;
  uint8_t i, k, n;
  uint16_t first;
  Node *spine;
  Node *head;
};

// An operator the plan reads through: entry stood for value (retained).
struct Dependence {
  NameValueEntry *entry;
  Node *value;
};

} // namespace

struct Plan {
  uint32_t refs;         // the cache's and the activations'
  uint64_t epoch;        // of the tables when made
  uint64_t checked_calls; // builtin_calls when last found valid
  Node *definition;      // retained
  uint8_t params;
  int8_t param_slot[MAX_ARGUMENTS]; // -1: a binder its letter's inner one hides
  uint8_t letters;       // slots of letters; the stack follows
  uint8_t slot_letter[26];
  uint8_t size;          // letters and stack
  std::vector<Op> ops;
  std::vector<Operand> operands;
  std::vector<Node *> consts; // kept by the definition
  std::vector<Context> contexts;
  std::vector<Dependence> deps;
  std::vector<Node *> prefixes; // of the hand-overs, retained
};

uint64_t builtin_calls = 0;

namespace {

void release_plan(Plan *p) {
  if (--p->refs != 0) return;
  for (Dependence &d : p->deps) release_node(d.value);
  for (Node *n : p->prefixes) release_node(n);
  release_node(p->definition);
  delete p;
}

// ------------------------------------------------------------ shapes

// ((\ x) b): the head of the head is exactly the backslash.
bool is_lambda_form(const Node *t) {
  if (!is_app(t) || !is_app(app_fun(t))) return false;
  const Node *b = app_fun(app_fun(t));
  return is_atom(b) && atom_chars(b)[0] == '\\' && atom_chars(b)[1] == 0;
}

// The atom K or H, exactly.
bool is_truth_atom(const Node *t) {
  if (!is_atom(t)) return false;
  uint8_t c = atom_chars(t)[0];
  return (c == 'K' || c == 'H') && atom_chars(t)[1] == 0;
}

// The arguments a1 .. an of the spine (((h a1) ..) an), a1 first.
void spine_arguments(Node *spine, Node **args, int n) {
  for (int i = n - 1; i >= 0; i--) {
    args[i] = app_arg(spine);
    spine = app_fun(spine);
  }
}

// An atom whose saturated spine the machine takes as a strict call that
// the builtin or the definition rule reduces: a name with no rule of its
// own before those, no lazy head, no strict let, no lambda.
bool callable_atom(const Node *h) {
  if (!is_atom(h) || !node_is_annotated(h)) return false;
  const uint8_t *text = atom_chars(h);
  uint8_t c = text[0];
  if (c == 0 || c == '\n' || c == '(' || c == ' ' || (c >= '0' && c <= '9') || c == ')' ||
      c == ']' || c == '[' || is_lazy_head_byte(c))
    return false;
  return !((c == '{' || c == '\\') && text[1] == 0);
}

// ------------------------------------------------------------ compiling

// A subterm of the body as the plan takes it.
struct Expr {
  enum Kind : uint8_t { LETTER, CONST, TERM, CALL } kind;
  Node *node;
  uint8_t slot;  // LETTER
  uint32_t uses; // slots of the letters free in it
  // CALL: (head a1 .. ak) and n - k arguments beyond.
  TargetKind target;
  WordOp word;
  Node *head;
  BuiltinRegistryEntry *builtin;
  NameValueEntry *definition;
  uint8_t k, n;
  Expr *args[MAX_ARGUMENTS];
  Expr *then_arm, *else_arm; // a builtin given two more: its branches
};

struct Builder {
  Plan *plan;
  uint32_t bound = 0; // letters
  int8_t slot_of[26];
  std::deque<Expr> exprs;
  int sp = 0, max_sp = 0;
  bool ok = true;
};

uint32_t slot_bits(const Builder &b, uint32_t letters) {
  uint32_t s = 0;
  for (; letters; letters &= letters - 1) s |= uint32_t(1) << b.slot_of[__builtin_ctz(letters)];
  return s;
}

struct Target {
  TargetKind kind;
  Node *head;
  BuiltinRegistryEntry *builtin;
  NameValueEntry *definition;
  int k;
};

bool usable_arity(int k) { return k >= 1 && k <= 10; }

// The meaning of the atom h as the head of a spine, when it is a builtin,
// a definition with parameters, or an operator standing for one of them
// (alias_value), the plan then depending on that.
bool resolve_target(Builder &b, Node *h, Target *t) {
  if (!callable_atom(h)) return false;
  NameResolution r = resolve_head(h); // a copy: the next call may refill the slot
  int k = node_arity(h);
  if (r.builtin) {
    *t = {TARGET_BUILTIN, h, r.builtin, nullptr, k};
    return usable_arity(k);
  }
  if (!r.definition) return false;
  if (is_lambda_form(r.definition->second)) {
    *t = {TARGET_DEFINITION, h, nullptr, r.definition, k};
    return usable_arity(k);
  }
  Node *d = alias_value(h);
  if (!d || !callable_atom(d)) return false;
  NameResolution rd = resolve_head(d);
  int kd = node_arity(d);
  if (rd.builtin) {
    *t = {TARGET_BUILTIN, d, rd.builtin, nullptr, kd};
  } else if (rd.definition && is_lambda_form(rd.definition->second)) {
    *t = {TARGET_DEFINITION, d, nullptr, rd.definition, kd};
  } else {
    return false;
  }
  if (!usable_arity(kd)) return false;
  b.plan->deps.push_back({r.definition, copy_value(d)});
  return true;
}

Expr *build_expr(Builder &b, Node *t, int depth) {
  if (!node_is_annotated(t)) {
    b.ok = false;
    return nullptr;
  }
  uint32_t fv = free_set_reading(t);
  if (fv & ~b.bound) { // no closed definition has this
    b.ok = false;
    return nullptr;
  }
  b.exprs.emplace_back();
  Expr *e = &b.exprs.back();
  e->node = t;
  e->uses = slot_bits(b, fv);
  e->then_arm = e->else_arm = nullptr;
  if (!fv) {
    e->kind = Expr::CONST;
    return e;
  }
  if (is_atom(t)) {
    // An atom with a free letter is that variable.
    e->kind = Expr::LETTER;
    e->slot = (uint8_t)b.slot_of[atom_chars(t)[0] - 'a'];
    return e;
  }
  e->kind = Expr::TERM;
  if (depth >= MAX_DEPTH) return e;
  int n = 0;
  Node *h = t;
  while (is_app(h)) {
    if (n == MAX_ARGUMENTS || (node_tag(h) & 0x7F) == TAG_ZITS) return e;
    n++;
    h = app_fun(h);
  }
  Target target;
  if (!resolve_target(b, h, &target) || n < target.k) return e;
  Node *args[MAX_ARGUMENTS];
  spine_arguments(t, args, n);
  e->kind = Expr::CALL;
  e->target = target.kind;
  e->head = target.head;
  e->builtin = target.builtin;
  e->definition = target.definition;
  e->word = target.builtin ? word_op_of(target.builtin->second.handler) : WORD_NONE;
  e->k = (uint8_t)target.k;
  e->n = (uint8_t)n;
  for (int i = 0; i < target.k; i++) {
    e->args[i] = build_expr(b, args[i], depth + 1);
    if (!b.ok) return nullptr;
  }
  if (target.kind == TARGET_BUILTIN && n == target.k + 2) {
    e->then_arm = build_expr(b, args[target.k], depth + 1);
    if (!b.ok) return nullptr;
    e->else_arm = build_expr(b, args[target.k + 1], depth + 1);
    if (!b.ok) return nullptr;
  }
  return e;
}

void push_stack(Builder &b) {
  if (++b.sp > b.max_sp) b.max_sp = b.sp;
}

uint16_t add_context(Builder &b, const Context &c) {
  b.plan->contexts.push_back(c);
  if (b.plan->contexts.size() >= NO_CONTEXT) b.ok = false;
  return (uint16_t)(b.plan->contexts.size() - 1);
}

uint16_t add_op(Builder &b, const Op &op) {
  b.plan->ops.push_back(op);
  if (b.plan->ops.size() >= 0xFFFF) b.ok = false;
  return (uint16_t)(b.plan->ops.size() - 1);
}

uint16_t add_operand(Builder &b, const Operand &o) {
  b.plan->operands.push_back(o);
  return (uint16_t)(b.plan->operands.size() - 1);
}

Operand const_operand(Builder &b, Node *n) {
  std::vector<Node *> &c = b.plan->consts;
  if (c.size() >= MAX_CONSTS) b.ok = false;
  c.push_back(n);
  return {OPERAND_CONST, (uint8_t)(c.size() - 1), false};
}

Op new_op(OpCode code) {
  Op op;
  memset(&op, 0, sizeof op);
  op.code = code;
  op.ctx = op.join_ctx = NO_CONTEXT;
  return op;
}

void emit_call(Builder &b, Expr *e, uint32_t live_out, uint16_t ctx, bool tail);
void emit_tail(Builder &b, Expr *e);

// A template (or a closed term that is no value) whose value goes to ctx:
// made, and evaluated when it is no value.
void emit_term(Builder &b, Expr *e, uint32_t live_out, uint16_t ctx) {
  Op op = new_op(OP_TERM);
  op.node = e->node;
  op.ctx = ctx;
  op.release = e->uses & ~live_out;
  add_op(b, op);
  push_stack(b);
}

// Code for the value of e, going to ctx while live_out are the slots used
// after it; answers where the value is.
Operand emit_value(Builder &b, Expr *e, uint32_t live_out, uint16_t ctx) {
  switch (e->kind) {
  case Expr::LETTER:
    return {OPERAND_LETTER, e->slot, false};
  case Expr::CONST:
    if (node_is_normal_form(e->node)) return const_operand(b, e->node);
    emit_term(b, e, live_out, ctx);
    return {OPERAND_STACK, 0, false};
  case Expr::TERM:
    emit_term(b, e, live_out, ctx);
    return {OPERAND_STACK, 0, false};
  case Expr::CALL:
    emit_call(b, e, live_out, ctx, false);
    return {OPERAND_STACK, 0, false};
  }
  return {OPERAND_STACK, 0, false};
}

// A branch arm: its value on the stack then a jump to the join (patched
// later, the jump's index answered), or the arm as the tail.
int emit_arm(Builder &b, Expr *arm, uint32_t live_out, uint16_t ctx, bool tail) {
  if (tail) {
    emit_tail(b, arm);
    return -1;
  }
  Operand o = emit_value(b, arm, live_out, ctx);
  if (o.kind != OPERAND_STACK) {
    if (o.kind == OPERAND_LETTER) o.move = !(live_out & (uint32_t(1) << o.index));
    Op push = new_op(OP_PUSH);
    push.first = add_operand(b, o);
    add_op(b, push);
    push_stack(b);
  }
  return add_op(b, new_op(OP_JUMP));
}

void emit_call(Builder &b, Expr *e, uint32_t live_out, uint16_t ctx, bool tail) {
  const int k = e->k, n = e->n, extras = n - k;
  const bool branch = e->then_arm != nullptr;
  Node *spine_args[MAX_ARGUMENTS];
  spine_arguments(e->node, spine_args, n);
  // The slots held after the call: those used later, and those of the
  // arguments beyond, made into frames or branches after it.
  uint32_t after = live_out;
  for (int j = k; j < n; j++) after |= slot_bits(b, free_set_reading(spine_args[j]));
  uint16_t vctx = ctx;
  if (extras)
    vctx = add_context(b, {ctx, CONTEXT_EXTRAS, 0, (uint8_t)k, (uint8_t)n, 0, e->node, e->head});
  const uint16_t first = (uint16_t)b.plan->operands.size();
  b.plan->operands.resize(first + k);
  uint32_t letter_operands = 0;
  for (int i = 0; i < k; i++)
    if (e->args[i]->kind == Expr::LETTER) letter_operands |= uint32_t(1) << e->args[i]->slot;
  // The body's last call whose last argument is a template or a call of a
  // definition: once that is made or entered, the activation would hold
  // nothing but the values of the call's prefix (h v1 .. v(k-1)), so it
  // hands over to the machine's argument frame of that prefix, as the
  // machine would wait, instead of staying for the one call. A prefix of
  // constants is made once, here.
  const Expr *last = e->args[k - 1];
  const bool hand_over =
      tail && extras == 0 && !branch && b.sp == 0 &&
      (last->kind == Expr::TERM ||
       (last->kind == Expr::CONST && !node_is_normal_form(last->node)) ||
       (last->kind == Expr::CALL && last->target == TARGET_DEFINITION && last->n == last->k));
  bool constant_prefix = hand_over;
  for (int i = 0; constant_prefix && i < k - 1; i++)
    constant_prefix = e->args[i]->kind == Expr::CONST && node_is_normal_form(e->args[i]->node);
  for (int i = 0; i < k; i++) {
    uint32_t later = 0;
    for (int j = i + 1; j < k; j++)
      if (e->args[j]->kind != Expr::LETTER) later |= e->args[j]->uses;
    uint16_t ci = add_context(b, {vctx, CONTEXT_ARGUMENT, (uint8_t)(i + 1), (uint8_t)k, (uint8_t)n,
                                  first, e->node, e->head});
    Operand o = emit_value(b, e->args[i], after | letter_operands | later, ci);
    b.plan->operands[first + i] = o;
    if (hand_over && i == k - 1) {
      Op &t = b.plan->ops.back();
      brem_assert((t.code == OP_TERM || t.code == OP_CALL) && o.kind == OPERAND_STACK &&
                  vctx == NO_CONTEXT);
      t.hand_over = true;
      if (constant_prefix) {
        Node *f = copy_value(e->head);
        for (int j = 0; j < k - 1; j++)
          f = make_annotated_application(f, copy_value(e->args[j]->node));
        b.plan->prefixes.push_back(f);
        t.prefix = f;
      }
    }
  }
  // A letter's value moves into its last operand when nothing after uses it.
  uint32_t held = after;
  int stacked = 0;
  for (int i = k - 1; i >= 0; i--) {
    Operand &o = b.plan->operands[first + i];
    if (o.kind == OPERAND_LETTER) {
      uint32_t bit = uint32_t(1) << o.index;
      o.move = !(held & bit);
      held |= bit;
    } else if (o.kind == OPERAND_STACK) {
      stacked++;
    }
  }
  Op op = new_op(OP_CALL);
  op.target = e->target;
  op.word = e->word;
  op.n = (uint8_t)k;
  op.extras = (uint8_t)extras;
  op.stacked = (uint8_t)stacked;
  op.tail = tail;
  op.branch = branch;
  op.first = first;
  op.ctx = vctx;
  op.join_ctx = ctx;
  op.release = after & ~live_out;
  op.node = e->head;
  op.spine = e->node;
  op.builtin = e->builtin;
  op.definition = e->definition;
  if (branch) {
    op.release_then = after & ~live_out & ~e->then_arm->uses;
    op.release_else = after & ~live_out & ~e->else_arm->uses;
  }
  b.sp -= stacked;
  const uint16_t at = add_op(b, op);
  if (branch) {
    const int base = b.sp;
    b.plan->ops[at].then_pc = (uint16_t)b.plan->ops.size();
    int jump_then = emit_arm(b, e->then_arm, live_out, ctx, tail);
    b.sp = base;
    b.plan->ops[at].else_pc = (uint16_t)b.plan->ops.size();
    int jump_else = emit_arm(b, e->else_arm, live_out, ctx, tail);
    b.sp = base;
    if (!tail) {
      uint16_t join = (uint16_t)b.plan->ops.size();
      b.plan->ops[jump_then].then_pc = join;
      b.plan->ops[jump_else].then_pc = join;
      b.plan->ops[at].join_pc = join;
      push_stack(b);
    }
  } else if (!tail) {
    b.plan->ops[at].join_pc = (uint16_t)(at + 1);
    push_stack(b);
  }
}

// Code that ends the activation with the body's value e.
void emit_tail(Builder &b, Expr *e) {
  switch (e->kind) {
  case Expr::LETTER:
  case Expr::CONST:
    if (e->kind == Expr::LETTER || node_is_normal_form(e->node)) {
      Op op = new_op(OP_RETURN);
      Operand o = e->kind == Expr::LETTER ? Operand{OPERAND_LETTER, e->slot, true}
                                          : const_operand(b, e->node);
      op.first = add_operand(b, o);
      add_op(b, op);
      return;
    }
    [[fallthrough]];
  case Expr::TERM: {
    Op op = new_op(OP_TERM);
    op.node = e->node;
    op.tail = true;
    add_op(b, op);
    return;
  }
  case Expr::CALL:
    emit_call(b, e, 0, NO_CONTEXT, true);
    return;
  }
}

// The plan of the definition d (entry e), or null when its body has no
// call for a plan to take in hand.
Plan *compile_plan(NameValueEntry *e, Node *d) {
  if (e->first->length == 0 || is_lazy_head_byte(e->first->data[0])) return nullptr;
  if (!t_is_reverse_application()) return nullptr;
  uint8_t letters[MAX_ARGUMENTS];
  int binders = 0;
  Node *body = d;
  while (is_lambda_form(body)) {
    if (binders == MAX_ARGUMENTS) return nullptr;
    Node *v = app_arg(app_fun(body));
    if (!is_atom(v) || atom_chars(v)[0] < 'a' || atom_chars(v)[0] > 'z' || atom_chars(v)[1] != 0)
      return nullptr;
    letters[binders++] = atom_chars(v)[0];
    body = app_arg(body);
  }
  if (binders == 0) return nullptr;

  Plan *p = new Plan();
  p->refs = 1;
  p->epoch = name_table_epoch;
  p->checked_calls = builtin_calls;
  p->definition = copy_value(d);
  p->params = (uint8_t)binders;
  Builder b;
  b.plan = p;
  memset(b.slot_of, -1, sizeof b.slot_of);
  int slots = 0;
  // A letter bound twice takes the argument of its innermost binder.
  for (int i = binders - 1; i >= 0; i--) {
    int l = letters[i] - 'a';
    if (b.bound & (uint32_t(1) << l)) {
      p->param_slot[i] = -1;
      continue;
    }
    b.bound |= uint32_t(1) << l;
    b.slot_of[l] = (int8_t)slots;
    p->slot_letter[slots] = (uint8_t)letters[i];
    p->param_slot[i] = (int8_t)slots++;
  }
  p->letters = (uint8_t)slots;
  Expr *root = build_expr(b, body, 0);
  if (b.ok && root->kind == Expr::CALL) emit_tail(b, root);
  if (!b.ok || root == nullptr || root->kind != Expr::CALL || b.max_sp > MAX_STACK) {
    release_plan(p);
    return nullptr;
  }
  p->size = (uint8_t)(slots + b.max_sp);
  return p;
}

// ------------------------------------------------------------ the cache

// Plans by definition value, direct-mapped; a slot retains its definition
// (so its address stays its own) and may hold no plan (none to make).
struct PlanSlot {
  Node *definition = nullptr;
  Plan *plan = nullptr;
  uint64_t epoch = 0;
};
constexpr size_t PLAN_SLOTS = 1024;
PlanSlot plan_slots[PLAN_SLOTS];

// The plan's resolutions stand: the same epoch, its operators standing
// for the same atoms, T the prelude's.
bool plan_still_valid(Plan *p) {
  if (p->epoch != name_table_epoch) return false;
  for (const Dependence &d : p->deps)
    if (d.entry->second != d.value) return false;
  if (!t_is_reverse_application()) return false;
  p->checked_calls = builtin_calls;
  return true;
}

inline bool plan_valid(Plan *p) {
  return p->checked_calls == builtin_calls ? p->epoch == name_table_epoch : plan_still_valid(p);
}

// ------------------------------------------------------------ activations

// Activations come from chunks carved by size (8 bytes and a word per
// slot) and go back to a free list of their size, linked through their
// plan field; chunks live for the process, each one's first word linking
// the one before so that they stay reachable.
constexpr int MAX_SIZE = 26 + MAX_STACK;
constexpr size_t CHUNK_BYTES = size_t(1) << 16;
Activation *free_activations[MAX_SIZE + 1];
uint8_t *chunk_next = nullptr, *chunk_end = nullptr;
void *last_chunk = nullptr;

inline size_t activation_bytes(int size) { return sizeof(Activation) + size * sizeof(Node *); }

Activation *new_activation(Plan *p) {
  uint8_t size = p->size;
  Activation *a = free_activations[size];
  if (a) {
    free_activations[size] = (Activation *)a->plan;
  } else {
    size_t bytes = activation_bytes(size);
    if (chunk_next == nullptr || (size_t)(chunk_end - chunk_next) < bytes) {
      uint8_t *chunk = (uint8_t *)malloc(CHUNK_BYTES);
      if (!chunk) out_of_memory();
      memcpy(chunk, &last_chunk, sizeof last_chunk);
      last_chunk = chunk;
      chunk_next = chunk + sizeof(void *);
      chunk_end = chunk + CHUNK_BYTES;
    }
    a = (Activation *)chunk_next;
    chunk_next += bytes;
  }
  a->plan = p;
  p->refs++;
  Node **s = activation_slots(a);
  for (int i = 0; i < p->letters; i++) s[i] = nullptr;
  return a;
}

// The letters' values held now, as substitute_letters takes them.
uint32_t letter_values(Activation *a, Node *values[26]) {
  const Plan *p = a->plan;
  Node **s = activation_slots(a);
  uint32_t mask = 0;
  for (int i = 0; i < p->letters; i++)
    if (s[i]) {
      int l = p->slot_letter[i] - 'a';
      values[l] = s[i];
      mask |= uint32_t(1) << l;
    }
  return mask;
}

void release_slots(Activation *a, uint32_t slots) {
  Node **s = activation_slots(a);
  for (; slots; slots &= slots - 1) {
    int i = __builtin_ctz(slots);
    release_node(s[i]);
    s[i] = nullptr;
  }
}

inline Node *take_operand(Activation *a, const Operand &o, Node **stack_at) {
  Node **s = activation_slots(a);
  switch (o.kind) {
  case OPERAND_LETTER: {
    Node *v = s[o.index];
    brem_assert(v != nullptr);
    if (o.move) s[o.index] = nullptr;
    else retain_node(v);
    return v;
  }
  case OPERAND_CONST: {
    Node *v = a->plan->consts[o.index];
    retain_node(v);
    return v;
  }
  case OPERAND_STACK:
    return *stack_at;
  }
  return nullptr;
}

// The values of a call's operands, a1 first, each one reference; the
// stack of sp values gives up those it held.
void gather(Activation *a, const Op &op, Node **args, int &sp) {
  const Plan *p = a->plan;
  Node **stack = activation_slots(a) + p->letters;
  int at = sp - op.stacked;
  brem_assert(at >= 0);
  const Operand *o = &p->operands[op.first];
  for (int i = 0; i < op.n; i++) {
    args[i] = take_operand(a, o[i], stack + at);
    if (o[i].kind == OPERAND_STACK) at++;
  }
  sp -= op.stacked;
}

// Makes the frames of the context ctx and of those it lies in, deepest
// first, from the activation's values; its stack of sp values is used up.
void make_context_frames(Machine &m, Activation *a, uint16_t ctx, int sp) {
  const Plan *p = a->plan;
  uint16_t chain[MAX_CHAIN];
  int depth = 0;
  for (uint16_t c = ctx; c != NO_CONTEXT; c = p->contexts[c].parent) {
    brem_assert(depth < (int)MAX_CHAIN);
    chain[depth++] = c;
  }
  Node *values[26];
  uint32_t mask = letter_values(a, values);
  Node **slots = activation_slots(a);
  Node **stack = slots + p->letters;
  int at = 0;
  for (int d = depth - 1; d >= 0; d--) {
    const Context &c = p->contexts[chain[d]];
    Node *args[MAX_ARGUMENTS], *later[MAX_ARGUMENTS];
    spine_arguments(c.spine, args, c.n);
    int count = 0;
    if (c.kind == CONTEXT_EXTRAS) {
      for (int j = c.n - 1; j >= c.k; j--) later[count++] = args[j];
      push_function_frames(m, later, count, values, mask);
      continue;
    }
    for (int j = c.k - 1; j >= c.i; j--) later[count++] = args[j];
    push_function_frames(m, later, count, values, mask);
    // ((B k) (head v1 .. v(i-1))): the values of the arguments before.
    Node *f = copy_value(c.head);
    for (int j = 0; j < c.i - 1; j++) {
      const Operand &o = p->operands[c.first + j];
      Node *v;
      if (o.kind == OPERAND_LETTER) v = copy_value(slots[o.index]);
      else if (o.kind == OPERAND_CONST) v = copy_value(p->consts[o.index]);
      else v = stack[at++];
      brem_assert(v != nullptr);
      f = make_annotated_application(f, v);
    }
    m.push(FRAME_ARGUMENT, f, 0);
  }
  brem_assert(at == sp);
}

// The activation gives up: the frames of the context its value goes to
// are made, and the machine goes on with t.
Node *give_up(Machine &m, Activation *a, uint16_t ctx, int sp, Node *t) {
  make_context_frames(m, a, ctx, sp);
  release_activation(a, 0);
  return t;
}

// The activation ends at op, whose value is the last argument of the
// body's last call: the argument frame of that call's prefix is made (the
// constant one shared) and the activation dropped.
void hand_over(Machine &m, Activation *a, const Op &op, int sp) {
  if (!op.prefix) {
    make_context_frames(m, a, op.ctx, sp);
    release_activation(a, 0);
    return;
  }
  brem_assert(sp == 0);
  m.push(FRAME_ARGUMENT, copy_value(op.prefix), 0);
  release_activation(a, 0);
}

// The function frames of the arguments beyond the call of op, an deepest.
void push_extra_frames(Machine &m, Activation *a, const Op &op) {
  Node *args[MAX_ARGUMENTS], *later[MAX_ARGUMENTS];
  int n = op.n + op.extras;
  spine_arguments(op.spine, args, n);
  int count = 0;
  for (int j = n - 1; j >= op.n; j--) later[count++] = args[j];
  Node *values[26];
  uint32_t mask = letter_values(a, values);
  push_function_frames(m, later, count, values, mask);
}

// Starts the plan q (valid) on the values args (consumed).
void start_moving(Machine &m, Plan *q, Node **args, int n) {
  Activation *b = new_activation(q);
  Node **s = activation_slots(b);
  for (int i = 0; i < n; i++) {
    int slot = q->param_slot[i];
    if (slot >= 0) s[slot] = args[i];
    else release_value(args[i]);
  }
  brem_assert(m.pending == nullptr);
  m.pending = b;
  m.pending_pc = 0;
  m.pending_sp = 0;
}

// The definition of e, named by head, entered on the values args
// (consumed): as an activation of its plan q (null answered), or as the
// definition rule makes its body.
Node *enter_callee(Machine &m, NameValueEntry *e, Plan *q, Node *head, Node **args, int n) {
  if (q && q->params == n) {
    start_moving(m, q, args, n);
    return nullptr;
  }
  return enter_definition(m, e, head, args, n);
}

} // namespace

// ------------------------------------------------------------ interface

Plan *plan_of_definition(NameValueEntry *e, Node *d) {
  if (todo_atoms != 0 || !is_lambda_form(d)) return nullptr;
  PlanSlot &s = plan_slots[((uintptr_t)d >> 4) % PLAN_SLOTS];
  if (s.definition == d && s.epoch == name_table_epoch) {
    if (!s.plan) return nullptr;
    if (plan_valid(s.plan)) return s.plan;
  }
  Plan *p = compile_plan(e, d);
  retain_node(d);
  if (s.definition) release_node(s.definition);
  if (s.plan) release_plan(s.plan);
  s.definition = d;
  s.plan = p;
  s.epoch = name_table_epoch;
  return p;
}

int plan_parameters(const Plan *p) { return p->params; }

void start_plan(Machine &m, Plan *p, Node *const *args, int n) {
  brem_assert(n == p->params);
  Node *values[MAX_ARGUMENTS];
  for (int i = 0; i < n; i++) values[i] = copy_value(args[i]);
  start_moving(m, p, values, n);
}

void release_activation(Activation *a, int sp) {
  Plan *p = a->plan;
  Node **s = activation_slots(a);
  for (int i = 0; i < p->letters; i++) release_node(s[i]);
  for (int i = 0; i < sp; i++) release_node(s[p->letters + i]);
  a->plan = (Plan *)free_activations[p->size];
  free_activations[p->size] = a;
  release_plan(p);
}

Node *resume_plan(Machine &m, const Frame &f, Node *v) {
  Activation *a = f.activation;
  if (todo_atoms != 0 || !plan_valid(a->plan)) return give_up(m, a, f.ctx, f.sp, v);
  activation_slots(a)[a->plan->letters + f.sp] = v;
  brem_assert(m.pending == nullptr);
  m.pending = a;
  m.pending_pc = f.pc;
  m.pending_sp = (uint8_t)(f.sp + 1);
  return nullptr;
}

Node *run_plan(Machine &m) {
  Activation *a = m.pending;
  brem_assert(a != nullptr);
  m.pending = nullptr;
  Plan *p = a->plan;
  Node **slots = activation_slots(a);
  Node **stack = slots + p->letters;
  uint32_t pc = m.pending_pc;
  int sp = m.pending_sp;
  for (;;) {
    const Op &op = p->ops[pc];
    switch (op.code) {
    case OP_JUMP:
      pc = op.then_pc;
      continue;
    case OP_PUSH:
      stack[sp++] = take_operand(a, p->operands[op.first], nullptr);
      pc++;
      continue;
    case OP_RETURN: {
      // The body is a letter or a value: that value.
      Node *v = take_operand(a, p->operands[op.first], nullptr);
      release_activation(a, sp);
      return v;
    }
    case OP_TERM: {
      Node *values[26];
      uint32_t mask = letter_values(a, values);
      if (op.tail) {
        // The body's value is this template's: as the definition rule
        // would go into it.
        Node *t = enter_body(m, op.node, values, mask);
        release_activation(a, sp);
        return t;
      }
      // An argument the plan does not take in hand: made as the machine's
      // substitution makes it, and evaluated under the plan frame.
      Node *u = substitute_letters(op.node, values, mask);
      release_slots(a, op.release);
      if (node_is_normal_form(u)) {
        stack[sp++] = u;
        pc++;
        continue;
      }
      if (op.hand_over) {
        // ((B k) (h v1 .. v(k-1))) and u: the call goes on in the machine.
        hand_over(m, a, op, sp);
        return u;
      }
      m.push_plan(a, (uint16_t)(pc + 1), op.ctx, sp);
      return u;
    }
    case OP_CALL:
      break;
    }

    // A call: (head a1 .. an), its arguments values now.
    Node *args[MAX_ARGUMENTS];
    gather(a, op, args, sp);
    Node *v;
    if (op.target == TARGET_DEFINITION) {
      NameValueEntry *e = op.definition;
      Plan *q = plan_of_definition(e, e->second);
      if (op.extras) {
        // The arguments beyond go into function frames, and the definition
        // is entered under them.
        if (!op.tail) m.push_plan(a, op.join_pc, op.join_ctx, sp);
        push_extra_frames(m, a, op);
        if (!op.tail) {
          release_slots(a, op.release);
          return enter_callee(m, e, q, op.node, args, op.n);
        }
        // The activation (and with it op) goes after the entry.
        Node *t = enter_callee(m, e, q, op.node, args, op.n);
        release_activation(a, sp);
        return t;
      }
      // (f v1 .. vn) -> f's body with v1 .. vn put in: an activation of
      // f's plan, or the body made by the definition rule.
      if (op.tail) {
        if (q == p && q->params == op.n && sp == 0) {
          // A call of the same body in its tail: the activation again.
          release_slots(a, (uint32_t(1) << p->letters) - 1);
          for (int i = 0; i < op.n; i++) {
            int slot = p->param_slot[i];
            if (slot >= 0) slots[slot] = args[i];
            else release_value(args[i]);
          }
          pc = 0;
          if (__builtin_expect(interrupt_pending, 0)) {
            // The machine acts on an interrupt between two of its steps:
            // the activation goes back to it, to go on from its start.
            m.pending = a;
            m.pending_pc = 0;
            m.pending_sp = 0;
            return nullptr;
          }
          continue;
        }
        Node *t = enter_callee(m, e, q, op.node, args, op.n);
        release_activation(a, sp);
        return t;
      }
      if (op.hand_over) {
        // ((B k) (h v1 .. v(k-1))) and the call: the machine goes on.
        hand_over(m, a, op, sp);
        return enter_callee(m, e, q, op.node, args, op.n);
      }
      m.push_plan(a, (uint16_t)(pc + 1), op.ctx, sp);
      return enter_callee(m, e, q, op.node, args, op.n);
    }

    // A builtin.
    if (op.word != WORD_NONE) {
      int64_t x, y;
      if (small_int_of(args[0], &x) && small_int_of(args[1], &y)) {
        if (word_op_is_relation(op.word)) {
          if (op.branch && prelude_truths_intact()) {
            // ((K y) z) -> y and ((H y) z) -> z, the truth atom not made.
            bool truth = word_relation(op.word, x, y);
            release_value(args[0]);
            release_value(args[1]);
            release_slots(a, truth ? op.release_then : op.release_else);
            pc = truth ? op.then_pc : op.else_pc;
            continue;
          }
        } else {
          // (plus x y) -> x + y, and so on, on machine words.
          int64_t r;
          if (word_arith(op.word, x, y, &r)) {
            release_value(args[0]);
            release_value(args[1]);
            v = make_small_int_atom(r);
            retain_node(v);
            ensure_annotated(v);
            goto have_value;
          }
        }
      }
    }
    {
      // (b v1 .. vn) -> the handler's result, read off the call node.
      Node *call = copy_value(op.node);
      for (int i = 0; i < op.n; i++) call = make_annotated_application(call, args[i]);
      v = call_builtin(m, op.builtin, call);
      if (is_stop_result(v)) {
        // Every frame is dropped already; the activation stood above them.
        release_activation(a, sp);
        return v;
      }
      if (todo_atoms != 0 || !plan_valid(p)) return give_up(m, a, op.ctx, sp, v);
    }

  have_value:
    if (op.extras) {
      if (op.branch && is_truth_atom(v) && prelude_truths_intact()) {
        // ((K y) z) -> y and ((H y) z) -> z.
        bool truth = atom_chars(v)[0] == 'K';
        release_value(v);
        release_slots(a, truth ? op.release_then : op.release_else);
        pc = truth ? op.then_pc : op.else_pc;
        continue;
      }
      // ((v x1) .. xm): the value applied to the arguments beyond, through
      // their function frames.
      if (!op.tail) m.push_plan(a, op.join_pc, op.join_ctx, sp);
      push_extra_frames(m, a, op);
      if (op.tail) release_activation(a, sp);
      else release_slots(a, op.release);
      return v;
    }
    if (op.tail) {
      release_activation(a, sp);
      return v;
    }
    if (node_is_normal_form(v)) {
      stack[sp++] = v;
      pc++;
      continue;
    }
    m.push_plan(a, (uint16_t)(pc + 1), op.ctx, sp);
    return v;
  }
}
