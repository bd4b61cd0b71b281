// Expression parser: the grammar's cases as a table of text -> printed term,
// ownership of the result, arbitrary bytes, and very long and very deep
// texts. Terms are printed here by a small printer of our own: "(f x)" for
// an application, the atom's text for an atom, bytes outside 0x20..0x7E
// written as \xNN.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "language/parse.h"
#include "runtime/node.h"

namespace {

void print_atom_text(std::string &out, const Node *atom) {
  int64_t n = atom_length_of(atom);
  const uint8_t *p = atom_chars(atom);
  for (int64_t i = 0; i < n; i++) {
    if (p[i] >= 0x20 && p[i] < 0x7F) {
      out += (char)p[i];
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", p[i]);
      out += hex;
    }
  }
}

// Prints without native recursion, so chains of any depth print.
std::string print_term(const Node *term) {
  struct Item {
    const Node *node; // null: write text
    const char *text;
  };
  std::string out;
  std::vector<Item> todo{{term, nullptr}};
  while (!todo.empty()) {
    Item it = todo.back();
    todo.pop_back();
    if (!it.node) {
      out += it.text;
    } else if (is_atom(it.node)) {
      print_atom_text(out, it.node);
    } else {
      out += '(';
      todo.push_back({nullptr, ")"});
      todo.push_back({app_arg(it.node), nullptr});
      todo.push_back({nullptr, " "});
      todo.push_back({app_fun(it.node), nullptr});
    }
  }
  return out;
}

// True when every node of the term is referenced exactly once (no node is
// shared between two places) and no atom is a byte text or a real, which
// the parser never makes.
bool every_node_once(const Node *term) {
  std::vector<const Node *> todo{term};
  while (!todo.empty()) {
    const Node *n = todo.back();
    todo.pop_back();
    if (node_refs(n) != 1) return false;
    if (is_atom(n) && (atom_chars(n)[0] == '(' || atom_chars(n)[0] == ' '))
      return false;
    if (is_app(n)) {
      todo.push_back(app_fun(n));
      todo.push_back(app_arg(n));
    }
  }
  return true;
}

std::string parse_and_print(const std::string &text,
                            bool *unshared = nullptr) {
  Value term =
      parse_expression(make_bytes_from(text.data(), (int64_t)text.size()));
  std::string printed = print_term(term);
  if (unshared) *unshared = every_node_once(term);
  release_value(term);
  return printed;
}

// Runs body on a thread with a stack of the given size.
void run_on_stack(size_t bytes, const std::function<void()> &body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto entry = [](void *arg) -> void * {
    (*(const std::function<void()> *)arg)();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, entry, (void *)&body), 0);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

// Runs body on a thread with a 1 GiB stack, as the interpreter's own.
void run_on_big_stack(const std::function<void()> &body) {
  run_on_stack(size_t(1) << 30, body);
}

std::string repeat(const std::string &s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; i++) out += s;
  return out;
}

// Joins pieces by appending (no "literal" + string&&, which trips -Wrestrict).
std::string cat(std::initializer_list<std::string> pieces) {
  std::string out;
  for (const std::string &p : pieces) out += p;
  return out;
}

struct Case {
  std::string text;
  std::string term;
};

const std::vector<Case> &grammar_cases() {
  static const std::vector<Case> cases = {
      // The empty text and missing operands.
      {"", "}"},
      {"()", "}"},
      {"a+", "((+ a) })"},
      {"+a", "((+ }) a)"},
      {"f\\", R"(((\ f) }))"},
      // Nesting direction of each level.
      {"a-b-c", "((- ((- a) b)) c)"},
      {"a^b^c", "((^ a) ((^ b) c))"},
      {"a=b=c", "((= a) ((= b) c))"},
      {"a&b|c", "((& a) ((| b) c))"},
      {"a?b?c", "((? ((? a) b)) c)"},
      {"a;b;c", "((; a) ((; b) c))"},
      {"a<b>c#d", "((< a) ((> b) ((# c) d)))"},
      {"a*b/c%d'e", "((' ((% ((/ ((* a) b)) c)) d)) e)"},
      {"a.b:c", "((: ((. a) b)) c)"},
      {"f x y", "((f x) y)"},
      {"x@f g", "(((@ x) f) g)"},
      // Precedence between levels.
      {"a+b c", "(((+ a) b) c)"},
      {"a b+c", "(a ((+ b) c))"},
      {"a+b*c^d", "((+ a) ((* b) ((^ c) d)))"},
      {"a^b*c+d", "((+ ((* ((^ a) b)) c)) d)"},
      {"a&b=c", "((& a) ((= b) c))"},
      {"a=b f", "((= a) (b f))"},
      {"a?b&c", "((? a) ((& b) c))"},
      {"a\\b?c", R"(((\ a) ((? b) c)))"},
      {"a;b\\c", R"(((; a) ((\ b) c)))"},
      {"x\\y\\b", R"(((\ x) ((\ y) b)))"},
      // Strict lets and wing lists.
      {"a b{e}c", "((({ (a b)) e) c)"},
      {"x{e}y;z", "((({ x) e) ((; y) z))"},
      {"x{a,b,c}y", "((({ x) ((, a) ((, b) c))) y)"},
      {"a{}b", "((({ a) }) b)"},
      {"{x}b", "((({ }) x) b)"},
      {"a{x}b{y}c", "((({ a) x) ((({ b) y) c))"},
      {"a{x;y}b", "((({ a) ((; x) y)) b)"},
      {"a{,}b", "((({ a) ((, }) })) b)"},
      {"a{x{y}z}b", "((({ a) ((({ x) y) z)) b)"},
      // Bracket texts are single atoms, whatever they hold.
      {"[a+b]", "[a+b]"},
      {"x[y]", "(x [y])"},
      {"f[x]", "(f [x])"},
      {"[ a  b ] c", "([ a  b ] c)"},
      {"[a]b", "([a] b)"},
      {"[a](x)", "([a] x)"},
      {"[a[b]c]", "[a[b]c]"},
      {"[a\nb]", "[a\\x0ab]"},
      {"f(a[)]b)", "(f ((a [)]) b))"},
      {"a{[}]}b", "((({ a) [}]) b)"},
      // Single bytes: tabs, carriage returns, upper case, high bytes, NUL.
      {"f\tx", "((f \\x09) x)"},
      {"a\r b", "((a \\x0d) b)"},
      {"\xc3\xa9", "(\\xc3 \\xa9)"},
      {"AB", "(A B)"},
      {"aB", "(a B)"},
      {"K", "K"},
      {std::string("\0", 1), "\\x0a"},
      {std::string("f\0x", 3), "((f \\x0a) x)"},
      {std::string("[\0]", 3), "[\\x00]"},
      // Tokens.
      {"abc", "abc"},
      {"x_y", "x_y"},
      {"a1", "(a 1)"},
      {"1a", "(1 a)"},
      {"12x", "(12 x)"},
      {"a1b", "((a 1) b)"},
      {"007", "007"},
      {"f(a,b)", "((f a) b)"},
      {"f()", "(f })"},
      {"f(,)", "((f }) })"},
      {"f(a)(b)", "((f a) b)"},
      {"(f)(x)", "(f x)"},
      {"f(x)y", "((f x) y)"},
      {"(a)b", "(a b)"},
      {"f (x)", "(f x)"},
      {"f(g(x),[a,b])", "((f (g x)) [a,b])"},
      {"f(a+b,c d)", "((f ((+ a) b)) (c d))"},
      {"f(x{y}z)", "(f ((({ x) y) z))"},
      // Unary characters.
      {"~~x", "(~ (~ x))"},
      {"x~~", "(~ (~ x))"},
      {"~", "(~ })"},
      {"~!", "(! (~ }))"},
      {"~x!", "(! (~ x))"},
      {"~!x", "(~ (! x))"},
      {"x!~", "(~ (! x))"},
      {"f~x", "(f (~ x))"},
      {"f~xy", "(f (~ xy))"},
      {"f~x!y", "((f (~ x)) (! y))"},
      {"f~!x", "(f (~ (! x)))"},
      {"f~(a+b)", "(f (~ ((+ a) b)))"},
      {"~(a+b)", "(~ ((+ a) b))"},
      {"$f(x)`", "(` ($ (f x)))"},
      {"\"x", "(\" x)"},
      {"a+~b", "((+ a) (~ b))"},
      {"a`", "(` a)"},
      // Definition shapes, as the definer and the prelude meet them.
      {"f\\a\\b\\a b", R"(((\ f) ((\ a) ((\ b) (a b)))))"},
      {"f()\\g", R"(((\ (f })) g))"},
      {"[+]\\plus", R"(((\ [+]) plus))"},
      {"[!]\\p\\p H K", R"(((\ [!]) ((\ p) ((p H) K))))"},
      {"B\\a\\b\\c\\a b(c)", R"(((\ B) ((\ a) ((\ b) ((\ c) (a (b c)))))))"},
      {"U\\a\\b\\c\\d\\e\\e(Va b,Vc d)",
       R"(((\ U) ((\ a) ((\ b) ((\ c) ((\ d) ((\ e) )"
       R"(((e ((V a) b)) ((V c) d)))))))))"},
  };
  return cases;
}

TEST(Parse, GrammarCases) {
  for (const Case &c : grammar_cases()) {
    bool unshared = false;
    EXPECT_EQ(parse_and_print(c.text, &unshared), c.term)
        << "text: " << c.text;
    EXPECT_TRUE(unshared) << "shared node in the term of: " << c.text;
  }
}

TEST(Parse, ConsumesTheTextAndReturnsOneReference) {
  ByteString text = make_bytes("f(a,b)+c");
  Value term = parse_expression(share_bytes(text));
  EXPECT_EQ(text->refs, 1);
  EXPECT_EQ(node_refs(term), 1u);
  release_value(term);
  release_bytes(text);
}

TEST(Parse, NumberAndBracketAtomsCacheTheirLength) {
  Value term = parse_expression(make_bytes("123 [ab]"));
  ASSERT_TRUE(is_app(term));
  EXPECT_EQ(node_aux(app_fun(term)), 3u);
  EXPECT_EQ(node_aux(app_arg(term)), 4u);
  release_value(term);
}

TEST(Parse, NulIsTheEmptyArray) {
  Value term = parse_expression(make_bytes_from("\0", 1));
  ASSERT_TRUE(is_atom(term));
  EXPECT_EQ(atom_chars(term)[0], '\n');
  EXPECT_EQ(node_aux(term), 0u);
  EXPECT_EQ(atom_length_of(term), 1);
  release_value(term);
}

// Texts the validator would reject (unbalanced brackets, commas in plain
// groups, raw newlines) still give a term, read nothing outside the text
// and share no node.
TEST(Parse, AnyBytesGiveATerm) {
  const std::vector<Case> odd = {
      {"((A,b))", "(A, b)"},
      {"f((a,b))", "(f (a, b))"},
      {"~(a,b)", "(~ (a, b))"},
      {"(a)(,)", "((a }) })"},
      {"(", "}"},
      {")", ")"},
      {"[", "["},
      {"]", "]"},
      {"{", "((({ }) }) })"},
      {"}", "}"},
      {"f(", "(f })"},
      {"(a+b", "((+ (} a)) b)"},
      {"f(x", "((f }) x)"},
      {"[a", "([ a)"},
      {"a\nb", "(a\\x0a b)"},
  };
  for (const Case &c : odd) {
    bool unshared = false;
    EXPECT_EQ(parse_and_print(c.text, &unshared), c.term)
        << "text: " << c.text;
    EXPECT_TRUE(unshared);
  }
  std::mt19937 random(12345);
  const char alphabet[] = "ab1A ()[]{},~!\"$`;\\?&|=<>#@+-:.*/%'^\n\t\0";
  for (int round = 0; round < 20000; round++) {
    std::string text;
    size_t n = random() % 24;
    for (size_t i = 0; i < n; i++)
      text += alphabet[random() % (sizeof alphabet - 1)];
    bool unshared = false;
    parse_and_print(text, &unshared);
    ASSERT_TRUE(unshared) << text;
  }
}

// ------------------------------------------------------------ long texts

constexpr size_t LONG = 1000000;

TEST(ParseLong, CallChain) {
  EXPECT_EQ(parse_and_print(cat({"f", repeat("(a)", LONG)})),
            cat({repeat("(", LONG), "f", repeat(" a)", LONG)}));
}

TEST(ParseLong, CallListArguments) {
  EXPECT_EQ(parse_and_print(cat({"f(", repeat("a,", LONG), "a)"})),
            cat({repeat("(", LONG + 1), "f", repeat(" a)", LONG + 1)}));
}

TEST(ParseLong, LeftOperatorChain) {
  EXPECT_EQ(parse_and_print(cat({"a", repeat("-a", LONG)})),
            cat({repeat("((- ", LONG), "a", repeat(") a)", LONG)}));
}

TEST(ParseLong, RightOperatorChain) {
  EXPECT_EQ(parse_and_print(cat({repeat("a^", LONG), "a"})),
            cat({repeat("((^ a) ", LONG), "a", repeat(")", LONG)}));
}

TEST(ParseLong, SpaceChainAndLambdaChain) {
  EXPECT_EQ(parse_and_print(cat({"f", repeat(" a", LONG)})),
            cat({repeat("(", LONG), "f", repeat(" a)", LONG)}));
  EXPECT_EQ(parse_and_print(cat({repeat("a\\", LONG), "a"})),
            cat({repeat("((\\ a) ", LONG), "a", repeat(")", LONG)}));
}

TEST(ParseLong, UnaryCharacters) {
  EXPECT_EQ(parse_and_print(cat({repeat("~", LONG), "x"})),
            cat({repeat("(~ ", LONG), "x", repeat(")", LONG)}));
  EXPECT_EQ(parse_and_print(cat({"x", repeat("!", LONG)})),
            cat({repeat("(! ", LONG), "x", repeat(")", LONG)}));
  EXPECT_EQ(parse_and_print(cat({"f", repeat("$", LONG), "x"})),
            cat({"(f ", repeat("($ ", LONG), "x", repeat(")", LONG), ")"}));
  EXPECT_EQ(parse_and_print(repeat("~", LONG)),
            cat({repeat("(~ ", LONG), "}", repeat(")", LONG)}));
}

TEST(ParseLong, UnaryRuns) {
  EXPECT_EQ(parse_and_print(cat({"f", repeat("~x", LONG)})),
            cat({repeat("(", LONG), "f", repeat(" (~ x))", LONG)}));
}

TEST(ParseLong, WingListAndLetChain) {
  EXPECT_EQ(parse_and_print(cat({"x{", repeat("a,", LONG), "a}y"})),
            cat({"((({ x) ", repeat("((, a) ", LONG), "a", repeat(")", LONG),
                 ") y)"}));
  EXPECT_EQ(parse_and_print(cat({repeat("a{b}", LONG), "c"})),
            cat({repeat("((({ a) b) ", LONG), "c", repeat(")", LONG)}));
}

// ------------------------------------------------------------ deep texts

constexpr size_t DEEP = 100000;

TEST(ParseDeep, NestedGroups) {
  run_on_big_stack([] {
    EXPECT_EQ(parse_and_print(cat({repeat("(", DEEP), "x", repeat(")", DEEP)})),
              "x");
    EXPECT_EQ(
        parse_and_print(cat({repeat("(a+", DEEP), "x", repeat(")", DEEP)})),
        cat({repeat("((+ a) ", DEEP), "x", repeat(")", DEEP)}));
    EXPECT_EQ(
        parse_and_print(cat({repeat("~(", DEEP), "x", repeat(")", DEEP)})),
        cat({repeat("(~ ", DEEP), "x", repeat(")", DEEP)}));
  });
}

TEST(ParseDeep, NestedCallListsAndWings) {
  run_on_big_stack([] {
    EXPECT_EQ(
        parse_and_print(cat({repeat("f(", DEEP), "x", repeat(")", DEEP)})),
        cat({repeat("(f ", DEEP), "x", repeat(")", DEEP)}));
    EXPECT_EQ(
        parse_and_print(cat({repeat("a{", DEEP), "x", repeat("}b", DEEP)})),
        cat({repeat("((({ a) ", DEEP), "x", repeat(") b)", DEEP)}));
    EXPECT_EQ(
        parse_and_print(cat({repeat("f(a,", DEEP), "x", repeat(")", DEEP)})),
        cat({repeat("((f a) ", DEEP), "x", repeat(")", DEEP)}));
  });
}

// Nesting needs no native stack of its own: 300000 levels of each kind
// parse on a 1 MiB stack, which a few frames per level would overflow
// within a few thousand levels.
constexpr size_t DEEPER = 300000;

TEST(ParseDeep, FlatNativeStack) {
  struct Nest {
    std::string open, inner, close; // the text: open^n inner close^n
    std::string term_open, term_close; // the term: term_open^n x term_close^n
  };
  const std::vector<Nest> nests = {
      {"(", "x", ")", "", ""},
      {"(a+", "x", ")", "((+ a) ", ")"},
      {"~(", "x", ")", "(~ ", ")"},
      {"(x\\", "x", ")", "((\\ x) ", ")"},
      {"f(", "x", ")", "(f ", ")"},
      {"f(a,", "x", ")", "((f a) ", ")"},
      {"a{", "x", "}b", "((({ a) ", ") b)"},
      {"a{b,", "x", "}c", "((({ a) ((, b) ", ")) c)"},
      {"f(a,~(b+", "x", "),c)", "(((f a) (~ ((+ b) ", "))) c)"},
  };
  run_on_stack(size_t(1) << 20, [&] {
    for (const Nest &n : nests) {
      std::string text = cat({repeat(n.open, DEEPER), n.inner, repeat(n.close, DEEPER)});
      bool unshared = false;
      // Compared whole, reported by its pattern (the texts run to megabytes).
      EXPECT_TRUE(parse_and_print(text, &unshared) ==
                  cat({repeat(n.term_open, DEEPER), "x", repeat(n.term_close, DEEPER)}))
          << n.open << n.inner << n.close;
      EXPECT_TRUE(unshared) << n.open;
    }
  });
}

} // namespace

TEST(Parse, SharingAtomsGivesTheSameTermWithOneAtomPerText) {
  SharedAtoms atoms;
  for (const char *text : {"a+b*a", "f(a,b)+f(a,b)", "x{a,b,c}y", "[p]+[p]",
                           "~~x", "f\\a\\b\\a b"}) {
    Value plain = parse_expression(make_bytes(text));
    Value shared = parse_expression_sharing_atoms(make_bytes(text), atoms);
    EXPECT_EQ(print_term(plain), print_term(shared)) << text;
    release_value(plain);
    release_value(shared);
  }
  // Across texts too: one atom per text, held by the table and each place.
  Value t1 = parse_expression_sharing_atoms(make_bytes("q+1"), atoms);
  Value t2 = parse_expression_sharing_atoms(make_bytes("1+q"), atoms);
  EXPECT_EQ(app_arg(app_fun(t1)), app_arg(t2));           // q
  EXPECT_EQ(app_arg(t1), app_arg(app_fun(t2)));           // 1
  EXPECT_EQ(app_fun(app_fun(t1)), app_fun(app_fun(t2)));  // +
  // The empty array of a NUL byte is never shared.
  const char nul_text[] = {'f', ' ', 0, ' ', 0};
  Value t3 =
      parse_expression_sharing_atoms(make_bytes_from(nul_text, 5), atoms);
  EXPECT_NE(app_arg(t3), app_arg(app_fun(t3)));
  release_value(t1);
  release_value(t2);
  release_value(t3);
  for (auto &e : atoms) release_value(e.second);
}
