// tables.cpp - the global tables, created on first use and destroyed at
// process exit in the reverse order of their creation (function-local
// statics). Once the first of them is destroyed, finalisers no longer run:
// they would evaluate against tables that are already gone. Making the
// DefinitionTable points the annotation of name atoms at it.
#include "language/tables.h"

#include "language/annotate_names.h"

namespace {

template <class Table, void (*Free)(Table &)> struct ExitTable {
  Table table;
  ~ExitTable() {
    finalisers_enabled = false;
    Free(table);
  }
};

struct DefinitionTableHolder : ExitTable<NameValueMap, free_name_value_map> {
  DefinitionTableHolder() { install_name_annotation(); }
};

} // namespace

NameValueMap &definition_table() {
  static DefinitionTableHolder holder;
  return holder.table;
}

NameSet &no_memo_set() {
  static ExitTable<NameSet, free_name_set> holder;
  return holder.table;
}

NameValueMap &prelude_snapshot() {
  static ExitTable<NameValueMap, free_name_value_map> holder;
  return holder.table;
}
