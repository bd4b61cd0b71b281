// Prelude: its text, the 52 definitions it leaves and the snapshot.
#include <gtest/gtest.h>

#include <string>

#include "language/define.h"
#include "language/prelude.h"
#include "language/registry.h"
#include "language/source.h"
#include "language/tables.h"
#include "runtime/map.h"
#include "runtime/node.h"

namespace {

// Prints an application as "(f x)" by calling itself on both sides, so native stack use grows with
// the depth of the term. An atom is read as a C string, up to its first NUL byte.
std::string show(const Node *t) {
  if (is_atom(t)) return std::string((const char *)atom_chars(t));
  // Appended piece by piece: GCC 12 warns (-Wrestrict) on literal + string&&.
  std::string s = "(";
  s += show(app_fun(t));
  s += " ";
  s += show(app_arg(t));
  s += ")";
  return s;
}

std::string entry(const char *key) {
  NameValueEntry *e = name_map_find_cstring(definition_table(), key);
  return e ? show(e->second) : "<none>";
}

// The tables are global to the process, so each test loads the prelude afresh and empties them
// afterwards; otherwise one test's definitions would reach the next.
class PreludeTest : public ::testing::Test {
protected:
  void SetUp() override { load_prelude(); }
  void TearDown() override { reset_global_tables(); }
};

} // namespace

TEST(PreludeText, Is563BytesAnd560Normalised) {
  ByteString text = prelude_text();
  EXPECT_EQ(text->length, 563);
  EXPECT_EQ(text->data[0], ',');
  ByteString normal = normalize_source(text);
  EXPECT_EQ(normal->length, 560);
  release_bytes(normal);
}

TEST_F(PreludeTest, DefinesExactly52EntriesAndTheirSnapshot) {
  NameValueMap &table = definition_table();
  NameValueMap &snapshot = prelude_snapshot();
  EXPECT_EQ(table.size(), 52u);
  ASSERT_EQ(snapshot.size(), table.size());
  // The two maps are walked in step. The size assertion above keeps s from running past its end,
  // and equal keys at each step show the same order in both.
  for (auto t = table.begin(), s = snapshot.begin(); t != table.end(); ++t, ++s) {
    EXPECT_TRUE(bytes_equal(t->first, s->first));
    EXPECT_EQ(t->first, s->first);   // keys shared
    EXPECT_EQ(t->second, s->second); // values retained, not copied
  }
  EXPECT_TRUE(no_memo_set().empty());
  EXPECT_EQ(builtin_registry().size(), BUILTIN_COUNT);
  // Every letter A..Z but none of the single lower-case letters.
  for (char c = 'A'; c <= 'Z'; c++) {
    char key[2] = {c, 0};
    EXPECT_NE(entry(key), "<none>") << key;
  }
  // These are 26 operators. With the 26 letters above they make up the whole table of 52, which is
  // what rules out any lower-case name.
  for (const char *op : {"\\", "{", "`", "!", "&", "|", "+", "-", "*", "/",
                         "%", "^", "<", ">", "=", "#", "$", "~", ".", "@",
                         ":", "?", ";", "'", "\"", ","})
    EXPECT_NE(entry(op), "<none>") << op;
}

TEST_F(PreludeTest, EntryShapes) {
  struct Case {
    const char *key;
    const char *term;
  } cases[] = {
      {"!", "((\\ p) ((p H) K))"},
      {"U", "((\\ a) ((\\ b) ((\\ c) ((\\ d) ((\\ e) ((e ((V a) b)) ((V c) "
            "d)))))))"},
      {"+", "plus"},
      {"~", "wave"},
      {".", "T"},
      {"@", "T"},
      {",", "I"},
      {"\"", "I"},
      {"A", "((\\ a) ((a S) ((B K) K)))"},
      {"B", "((\\ a) ((\\ b) ((\\ c) (a (b c)))))"},
      {"E", "((\\ a) ((\\ b) ((\\ c) ((\\ d) ((\\ e) ((a b) ((c d) e)))))))"},
      {"G", "((\\ a) ((V Z) ((((B W) (B C)) ((D D) V)) (V (X J)))))"},
      {"H", "((\\ a) I)"},
      {"Y", "((\\ a) ((\\ b) ((a (Y a)) b)))"},
      {"Z", "((\\ a) Z)"},
      {"\\", "((\\ a) ((\\ b) ((\\ c) Z)))"},
      {"{", "((\\ a) ((\\ b) ((\\ c) Z)))"},
      {"`", "((\\ a) Z)"},
      {"&", "((\\ q) ((\\ r) ((q r) H)))"},
      {"|", "((\\ q) ((\\ r) ((q K) r)))"},
  };
  for (const Case &c : cases) EXPECT_EQ(entry(c.key), c.term) << c.key;
}

TEST_F(PreludeTest, ReloadingStartsAfresh) {
  name_value_map_set(definition_table(), make_bytes("extra"),
                     make_atom_value("1"));
  // Both containers are made dirty first, so a load that only added to them would leave 53
  // definitions and a non-empty set.
  name_set_insert(no_memo_set(), make_bytes("extra"));
  load_prelude();
  EXPECT_EQ(definition_table().size(), 52u);
  EXPECT_EQ(prelude_snapshot().size(), 52u);
  EXPECT_TRUE(no_memo_set().empty());
  EXPECT_EQ(builtin_registry().size(), BUILTIN_COUNT);
}

TEST_F(PreludeTest, ProgramDefinitionLeavesTheSnapshotAlone) {
  ErrorReport report = make_error_report();
  define_program(report, make_bytes("0,K\\a\\a,ff\\1"));
  EXPECT_TRUE(report_is_check(report));
  destroy_error_report(report);
  // The builtins are counted in the table only after define_program; load_prelude alone leaves 52.
  // K replaces an existing key and so adds nothing to the count.
  EXPECT_EQ(definition_table().size(), 52u + BUILTIN_COUNT + 2);
  EXPECT_EQ(prelude_snapshot().size(), 52u);
  EXPECT_EQ(entry("K"), "((\\ a) a)");
  // The program's K now returns its only argument, while the snapshot must still hold the
  // two-argument K. The lookup is done by hand because entry() cannot see the snapshot.
  NameValueEntry *k = name_map_find_cstring(prelude_snapshot(), "K");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(show(k->second), "((\\ a) ((\\ b) a))");
}
