// byte_calls.h - helpers of the raw-memory, byte-access, bit-view and
// tree-access tests: values from a short notation, their descriptions, and
// handler calls on call nodes built as the machine builds them (the call
// holds the only reference to each argument unless the test keeps one).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "kinds/cray.h"
#include "kinds/post.h"
#include "kinds/real.h"
#include "kinds/zits.h"
#include "language/define.h"
#include "language/prelude.h"
#include "language/registry.h"
#include "runtime/annotate.h"
#include "value_notation.h"

namespace byte_calls {

// Values from the short notation of value_notation.h.
using value_notation::app;
using value_notation::atom;
using value_notation::bytes_string;
using value_notation::cray_of;
using value_notation::v;

// A post '"' and its bytes, a lazy concatenation "cat" and its flattened
// text, an application "(f x)" of the descriptions, any other atom its text.
// (Built by appending: GCC 12 warns falsely on literal + temporary string.)
inline std::string describe(Node *x) {
  std::string s;
  if (is_atom(x) && atom_chars(x)[0] == '(') {
    s = "\"";
    s += bytes_string(post_bytes(copy_value(x)));
  } else if (is_app(x) && node_is_zits_data(x)) {
    Value f = zits_flatten(copy_value(x));
    s = "cat";
    s += bytes_string(atom_text(f));
    release_value(f);
  } else if (is_app(x)) {
    s = "(";
    s += describe(app_fun(x));
    s += " ";
    s += describe(app_arg(x));
    s += ")";
  } else {
    s = bytes_string(atom_text(x));
  }
  return s;
}

inline std::string result(Value r) {
  std::string s = describe(r);
  release_value(r);
  return s;
}

// h on the call (name a1 ... an), arguments consumed.
inline Value call(BuiltinHandler h, const char *name, std::initializer_list<Value> args) {
  Value c = atom(name);
  for (Value a : args) c = app(c, a);
  Value out = nullptr;
  Value *r = h(&out, c);
  EXPECT_EQ(r, &out);
  EXPECT_NE(out, nullptr);
  return out;
}

inline std::string run(BuiltinHandler h, const char *name, std::initializer_list<Value> args) {
  return result(call(h, name, args));
}

// Tables need the prelude (applications are annotated by kind tests).
class WithPrelude : public ::testing::Test {
protected:
  void SetUp() override { load_prelude(); }
  void TearDown() override { reset_global_tables(); }
};

} // namespace byte_calls
