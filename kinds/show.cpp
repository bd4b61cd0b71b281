// show.cpp - the value printer.
//
// The printed form of an application depends only on a few facts of the
// printed forms of its two parts: their first two bytes, last byte, length,
// whether they are a plain name or a plain number, and whether the argument
// is one bracket group. Each part's form is therefore kept as a rope (a
// tree of pieces, joined in O(1)) together with those facts, so printing is
// linear in the size of the output. The walk over the value uses an
// explicit stack: lists and trees of any depth print without recursion.
//
// A form is kept as `body` followed by an optional `tail` byte, so that
// "the function's form without its last byte" (extending "(f a" by " b)")
// is just its body.
#include "kinds/show.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/node.h"

namespace {

struct Piece {
  int32_t left = -1, right = -1; // inner node when left >= 0
  const uint8_t *bytes = nullptr;
  int64_t length = 0;
  ByteString owned = nullptr; // holds `bytes` alive when not static
};

struct Form {
  int32_t body = -1; // rope of everything but the tail byte; -1 empty
  int tail = -1;     // last byte, or -1 when the form is empty
  int64_t length = 0;
  uint8_t b0 = 0, b1 = 0; // first two bytes (0 past the end)
  bool all_lower = false; // nonempty, every byte '_' or 'a'..'z'
  bool all_digit = false; // nonempty, every byte '0'..'9'
};

bool is_lower(uint8_t c) { return c == '_' || (c >= 'a' && c <= 'z'); }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

struct Printer {
  std::vector<Piece> pieces;

  ~Printer() {
    for (Piece &p : pieces)
      if (p.owned) release_bytes(p.owned);
  }

  int32_t leaf(const uint8_t *bytes, int64_t n, ByteString owned) {
    Piece p;
    p.bytes = bytes;
    p.length = n;
    p.owned = owned;
    pieces.push_back(p);
    return (int32_t)pieces.size() - 1;
  }
  int32_t leaf_cstring(const char *s) {
    return leaf((const uint8_t *)s, (int64_t)strlen(s), nullptr);
  }
  int32_t join(int32_t a, int32_t b) {
    if (a < 0) return b;
    if (b < 0) return a;
    Piece p;
    p.left = a;
    p.right = b;
    pieces.push_back(p);
    return (int32_t)pieces.size() - 1;
  }
  int32_t byte_leaf(int c) {
    static uint8_t bytes[256];
    static bool ready = false;
    if (!ready) {
      for (int i = 0; i < 256; i++) bytes[i] = (uint8_t)i;
      ready = true;
    }
    return leaf(&bytes[c], 1, nullptr);
  }
  // The whole form as one rope.
  int32_t full(const Form &f) {
    return f.tail < 0 ? f.body : join(f.body, byte_leaf(f.tail));
  }

  // A form of the given text (kept by `owned`, or static when null).
  Form text_form(const uint8_t *t, int64_t n, ByteString owned) {
    Form f;
    f.length = n;
    if (n == 0) {
      if (owned) release_bytes(owned);
      return f;
    }
    f.tail = t[n - 1];
    f.b0 = t[0];
    f.b1 = n > 1 ? t[1] : 0;
    f.all_lower = f.all_digit = true;
    for (int64_t i = 0; i < n; i++) {
      if (!is_lower(t[i])) f.all_lower = false;
      if (!is_digit(t[i])) f.all_digit = false;
    }
    if (n > 1) f.body = leaf(t, n - 1, owned);
    else if (owned) release_bytes(owned);
    return f;
  }
  Form cstring_form(const char *s) {
    return text_form((const uint8_t *)s, (int64_t)strlen(s), nullptr);
  }

  // Form of the pieces a + b: facts combined.
  Form concat(const Form &a, const Form &b) {
    if (a.length == 0) return b;
    if (b.length == 0) return a;
    Form f;
    f.body = join(full(a), b.body);
    f.tail = b.tail;
    f.length = a.length + b.length;
    f.b0 = a.b0;
    f.b1 = a.length > 1 ? a.b1 : b.b0;
    f.all_lower = a.all_lower && b.all_lower;
    f.all_digit = a.all_digit && b.all_digit;
    return f;
  }
  // "(" + a + " " + b + ")"
  Form paren_pair(const Form &a, const Form &b) {
    Form open = cstring_form("("), space = cstring_form(" ");
    Form f = concat(concat(concat(open, a), space), b);
    f.body = full(f);
    f.tail = ')';
    f.length += 1;
    f.all_lower = f.all_digit = false;
    return f;
  }

  // Whether the '[' that begins x is matched by x's last byte.
  bool single_group(const Form &x) {
    if (x.b0 != '[') return false;
    // Scan the rope from the left until the first bracket closes.
    int64_t depth = 0, pos = 0;
    std::vector<int32_t> stack;
    int32_t whole = full(x);
    if (whole >= 0) stack.push_back(whole);
    while (!stack.empty()) {
      int32_t i = stack.back();
      stack.pop_back();
      const Piece &p = pieces[i];
      if (p.left >= 0) {
        stack.push_back(p.right);
        stack.push_back(p.left);
        continue;
      }
      for (int64_t k = 0; k < p.length; k++, pos++) {
        uint8_t c = p.bytes[k];
        if (c == '[') depth++;
        else if (c == ']' && --depth == 0) return pos == x.length - 1;
      }
    }
    return false; // no partner: not a single group
  }

  // Printed form of an application from the forms of its parts.
  Form apply(const Form &f, const Form &x) {
    // "(f a" + " " + x + ")": extend a parenthesised application.
    if (f.b0 == '(' && f.length >= 2 && f.b1 != ')') {
      Form space = cstring_form(" ");
      Form body;
      body.body = f.body;
      body.length = f.length - 1;
      body.b0 = f.b0;
      body.b1 = f.b1;
      Form r = concat(concat(body, space), x);
      r.body = full(r);
      r.tail = ')';
      r.length += 1;
      r.all_lower = r.all_digit = false;
      return r;
    }
    if (x.b0 == '[' && single_group(x)) return concat(f, x);
    if (x.length >= 2 && !x.all_lower && !x.all_digit) return paren_pair(f, x);
    if (f.length > 0 && x.length > 0) {
      uint8_t t = (uint8_t)f.tail;
      if ((is_lower(t) && is_lower(x.b0)) || (is_digit(t) && is_digit(x.b0)))
        return paren_pair(f, x);
    }
    return concat(f, x);
  }

  Form atom_form(Node *v) {
    const uint8_t *t = atom_chars(v);
    switch (t[0]) {
    case 0:
    case ')':
    case ']':
      return cstring_form("()");
    case ' ': {
      double d;
      memcpy(&d, t + 1, sizeof d);
      char buf[512];
      snprintf(buf, sizeof buf, "real[%e]", d);
      ByteString s = make_bytes(buf);
      return text_form(s->data, s->length, s);
    }
    case '(': {
      int64_t k = 1, len = 0;
      while (t[k] != ')') len = len * 64 + digit_of(t[k++]);
      const uint8_t *data = t + k + 1;
      ByteString out = make_bytes("cape[");
      std::vector<uint8_t> esc;
      esc.reserve((size_t)len + 1);
      for (int64_t i = 0; i < len; i++) {
        uint8_t c = data[i];
        if (c == '\n') esc.insert(esc.end(), {'[', 'p', ']'});
        else if (c == '[') esc.insert(esc.end(), {'[', 'q', ']'});
        else if (c == ']') esc.insert(esc.end(), {'[', 'r', ']'});
        else esc.push_back(c);
      }
      esc.push_back(']');
      append_bytes(out, make_bytes_from(esc.data(), (int64_t)esc.size()));
      return text_form(out->data, out->length, out);
    }
    default: {
      ByteString s = atom_text(v);
      return text_form(s->data, s->length, s);
    }
    }
  }

  static int digit_of(uint8_t c);

  ByteString flatten(const Form &f) {
    ByteString out = make_bytes_of_length(f.length);
    int64_t pos = 0;
    std::vector<int32_t> stack;
    int32_t whole = full(f);
    if (whole >= 0) stack.push_back(whole);
    while (!stack.empty()) {
      const Piece &p = pieces[stack.back()];
      stack.pop_back();
      if (p.left >= 0) {
        stack.push_back(p.right);
        stack.push_back(p.left);
        continue;
      }
      if (p.length) memcpy(out->data + pos, p.bytes, (size_t)p.length);
      pos += p.length;
    }
    brem_assert(pos == f.length);
    return out;
  }
};

} // namespace

#include "kinds/post.h"

int Printer::digit_of(uint8_t c) { return digit_value(c); }

ByteString show_value(Value v) {
  brem_assert(v != nullptr);
  Printer pr;
  // Work items: -1 show the node; -2 combine the two forms on top (an
  // application); -3 the form "Z" of an empty array slot; >= 0 wrap the
  // array form so far with the form of the slot just shown.
  struct Task {
    Node *node;
    int64_t slot;
  };
  std::vector<Task> tasks;
  std::vector<Form> forms;
  tasks.push_back({v, -1});
  while (!tasks.empty()) {
    Task task = tasks.back();
    tasks.pop_back();
    Node *n = task.node;
    if (task.slot == -3) {
      forms.push_back(pr.cstring_form("Z")); // an empty slot reads as Z
      continue;
    }
    if (task.slot == -2) {
      // Both parts of an application are shown: combine them.
      Form x = forms.back();
      forms.pop_back();
      Form f = forms.back();
      forms.pop_back();
      forms.push_back(pr.apply(f, x));
      continue;
    }
    if (task.slot >= 0) {
      // "(/ " + so far + " " + slot + ")"
      Form slot = forms.back();
      forms.pop_back();
      Form sofar = forms.back();
      forms.pop_back();
      Form lead = pr.cstring_form("(/ ");
      Form space = pr.cstring_form(" ");
      Form r = pr.concat(pr.concat(pr.concat(lead, sofar), space), slot);
      r.body = pr.full(r);
      r.tail = ')';
      r.length += 1;
      r.all_lower = r.all_digit = false;
      forms.push_back(r);
      continue;
    }
    if (is_app(n)) {
      tasks.push_back({nullptr, -2});
      tasks.push_back({app_arg(n), -1});
      tasks.push_back({app_fun(n), -1});
      continue;
    }
    if (atom_chars(n)[0] == '\n') {
      forms.push_back(pr.cstring_form("cray"));
      int64_t slots = node_aux(n);
      // Slots in order: push them so the first is handled first.
      for (int64_t i = slots - 1; i >= 0; i--) {
        tasks.push_back({nullptr, i});
        Node *s = cray_slot(n, i);
        if (s) tasks.push_back({s, -1});
        else tasks.push_back({nullptr, -3});
      }
      continue;
    }
    forms.push_back(pr.atom_form(n));
  }
  brem_assert(forms.size() == 1);
  ByteString out = pr.flatten(forms.back());
  release_value(v);
  return out;
}
