// layout.cpp - building the structure layout table by carving named fields
// out of the padding of each record; see layout.h for the format.
#include "language/layout.h"

#include <string>

#include "language/tables.h"
#include "runtime/map.h"

namespace {

struct LayoutField {
  const char *name;
  int64_t width;
  int64_t offset;
};

struct LayoutRecord {
  const char *name;
  int64_t size;
  const LayoutField *fields; // inserted in this order
  int field_count;
};

// The fields are inserted in this order; the text lists them by offset.
const LayoutField addrinfo_fields[] = {
    {"ai_flags", 4, 0},      {"ai_family", 4, 4},  {"ai_socktype", 4, 8},
    {"ai_protocol", 4, 12},  {"ai_addrlen", 8, 16}, {"ai_addr", 8, 32},
    {"ai_canonname", 8, 24}, {"ai_next", 8, 40},
};

const LayoutField dirent_fields[] = {
    {"d_ino", 4, 0},     {"d_off", 4, 4},   {"d_namlen", 8, 16},
    {"d_reclen", 2, 8},  {"d_type", 4, 24}, {"d_name", 261, 28},
};

// Sizes agree with the constant builtins addrinfo, dirent and time_t.
const LayoutRecord layout_records[] = {
    {"addrinfo", 48, addrinfo_fields, 8},
    {"dirent", 296, dirent_fields, 6},
    {"fd_set", 520, nullptr, 0},
    {"size_t", 8, nullptr, 0},
    {"socklen_t", 4, nullptr, 0},
    {"time_t", 8, nullptr, 0},
};

void append_padding(std::string &s, int64_t width) {
  s += "[[";
  s += std::to_string(width);
  s += "]]";
}

} // namespace

void insert_struct_field(ByteString &out, int64_t width, int64_t offset,
                         ByteString name, ByteString record) {
  brem_assert(width >= 1);
  brem_assert(offset >= 0);
  const uint8_t *t = record->data;
  const int64_t n = record->length;
  brem_assert(n >= 2 && t[0] == '[');

  // The first item starts at the first "[" after the record's own one.
  int64_t item = 1;
  while (item < n && t[item] != '[') item++;
  brem_assert(item < n);

  int64_t running = 0; // offset of the item at `item`
  for (;;) {
    // Item: "[" name "[" digits "]" "]".
    int64_t open = item + 1;
    while (open < n && t[open] != '[') open++;
    brem_assert(open < n);
    int64_t close = open + 1;
    int64_t item_width = 0;
    while (close < n && t[close] != ']') {
      brem_assert(t[close] >= '0' && t[close] <= '9');
      brem_assert(item_width < (int64_t(1) << 40));
      item_width = item_width * 10 + (t[close] - '0');
      close++;
    }
    brem_assert(close < n && close > open + 1);
    brem_assert(close + 1 < n && t[close + 1] == ']');
    int64_t next = close + 2;

    if (running + item_width <= offset) {
      running += item_width;
      if (next >= n || t[next] != '[') {
        // The record's closing bracket: no item holds the offset.
        out = make_bytes("69");
        release_bytes(name);
        release_bytes(record);
        return;
      }
      item = next;
      continue;
    }

    // The covering item: padding that reaches to the field's end.
    brem_assert(open == item + 1);
    brem_assert(running + item_width >= offset + width);

    std::string s((const char *)t, (size_t)item);
    if (offset - running != 0) append_padding(s, offset - running);
    s += '[';
    s.append((const char *)name->data, (size_t)name->length);
    s += '[';
    s += std::to_string(width);
    s += "]]";
    int64_t after = (running + item_width) - (offset + width);
    if (after != 0) append_padding(s, after);
    s.append((const char *)t + next, (size_t)(n - next));

    out = make_bytes_from(s.data(), (int64_t)s.size());
    release_bytes(name);
    release_bytes(record);
    return;
  }
}

ByteString struct_layout_text() {
  ByteString table = make_bytes("[");
  for (const LayoutRecord &r : layout_records) {
    std::string start = "[";
    start += r.name;
    append_padding(start, r.size);
    start += ']';
    ByteString rec = make_bytes_from(start.data(), (int64_t)start.size());
    for (int i = 0; i < r.field_count; i++) {
      const LayoutField &f = r.fields[i];
      insert_struct_field(rec, f.width, f.offset, make_bytes(f.name), rec);
    }
    append_bytes(table, rec);
  }
  append_cstring(table, "]");
  return table;
}

Value make_struct_layout_table() {
  return atom_of_bytes(struct_layout_text());
}

void define_struct_layout_table() {
  name_value_map_set(definition_table(), make_bytes("_"),
                     make_struct_layout_table());
}
