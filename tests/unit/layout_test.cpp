// Structure layout table: the exact table text and carving fields out of
// record padding.
#include <gtest/gtest.h>

#include <string>

#include "language/layout.h"
#include "language/tables.h"
#include "runtime/map.h"

namespace {

std::string str(ByteString b) {
  std::string s((const char *)b->data, (size_t)b->length);
  release_bytes(b);
  return s;
}

std::string insert(const char *record, const char *name, int64_t width,
                   int64_t offset) {
  ByteString out = nullptr;
  insert_struct_field(out, width, offset, make_bytes(name), make_bytes(record));
  return str(out);
}

const char *const kTable =
    "[[addrinfo[ai_flags[4]][ai_family[4]][ai_socktype[4]][ai_protocol[4]]"
    "[ai_addrlen[8]][ai_canonname[8]][ai_addr[8]][ai_next[8]]][dirent[d_ino[4]"
    "][d_off[4]][d_reclen[2]][[6]][d_namlen[8]][d_type[4]][d_name[261]][[7]]]"
    "[fd_set[[520]]][size_t[[8]]][socklen_t[[4]]][time_t[[8]]]]";

} // namespace

TEST(Layout, TableTextIsExact) {
  std::string t = str(struct_layout_text());
  EXPECT_EQ(t.size(), 272u);
  EXPECT_EQ(t, kTable);
}

TEST(Layout, TableAtomIsABracketText) {
  Value v = make_struct_layout_table();
  EXPECT_EQ(first_char(v), '[');
  EXPECT_EQ(atom_length_of(v), 272);
  EXPECT_EQ(str(atom_text(v)), kTable);
  release_value(v);
}

TEST(Layout, InsertStructFieldCases) {
  struct Case {
    const char *record;
    const char *name;
    int64_t width, offset;
    const char *expected;
  };
  const Case cases[] = {
      // No padding in front, 44 bytes behind.
      {"[addrinfo[[48]]]", "ai_flags", 4, 0, "[addrinfo[ai_flags[4]][[44]]]"},
      // Padding on both sides.
      {"[addrinfo[[48]]]", "ai_addr", 8, 32,
       "[addrinfo[[32]][ai_addr[8]][[8]]]"},
      // Filling a padding item exactly leaves no empty padding item.
      {"[r[ai_addrlen[8]][[8]][ai_addr[8]][[8]]]", "ai_canonname", 8, 8,
       "[r[ai_addrlen[8]][ai_canonname[8]][ai_addr[8]][[8]]]"},
      // Two bytes into eight: six bytes of padding stay behind.
      {"[dirent[d_ino[4]][d_off[4]][[8]][d_namlen[8]][[280]]]", "d_reclen", 2,
       8, "[dirent[d_ino[4]][d_off[4]][d_reclen[2]][[6]][d_namlen[8]][[280]]]"},
      // The last byte of a record.
      {"[x[[4]]]", "b", 1, 3, "[x[[3]][b[1]]]"},
      // An offset at or past the record's size.
      {"[addrinfo[[48]]]", "late", 4, 48, "69"},
      {"[addrinfo[[48]]]", "later", 1, 1000, "69"},
      {"[x[a[4]][[4]]]", "c", 1, 8, "69"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(insert(c.record, c.name, c.width, c.offset), c.expected)
        << c.record << " " << c.name;
}

TEST(Layout, InsertUpdatesTheRecordVariableInPlace) {
  ByteString rec = make_bytes("[time_t[[8]]]");
  ByteString keep = share_bytes(rec);
  insert_struct_field(rec, 8, 0, make_bytes("t"), rec);
  EXPECT_EQ(str(rec), "[time_t[t[8]]]");
  // The original record text is untouched.
  EXPECT_EQ(str(keep), "[time_t[[8]]]");
}

TEST(Layout, DefiningTheTableReplacesAProgramsUnderscore) {
  NameValueMap &defs = definition_table();
  name_value_map_set(defs, make_bytes("_"), make_atom_value("1"));
  define_struct_layout_table();
  NameValueEntry *e = name_map_find_cstring(defs, "_");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(str(atom_text(e->second)), kTable);
  name_value_map_erase(defs, make_bytes("_"));
}

TEST(LayoutDeath, CoveringItemMustBePadding) {
  EXPECT_DEATH(insert("[x[a[4]][[4]]]", "b", 2, 1),
               "ASSERTION FAILED:language/layout\\.cpp:[0-9]+\n");
  EXPECT_DEATH(insert("[x[[4]][[4]]]", "b", 2, 3),
               "ASSERTION FAILED:language/layout\\.cpp:[0-9]+\n");
}
