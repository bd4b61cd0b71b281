// tables.cpp - the global tables, created on first use.
#include "language/tables.h"

NameValueMap &definition_table() {
  static NameValueMap table;
  return table;
}

NameSet &no_memo_set() {
  static NameSet set;
  return set;
}

NameValueMap &prelude_snapshot() {
  static NameValueMap snapshot;
  return snapshot;
}
