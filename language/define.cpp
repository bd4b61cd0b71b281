// define.cpp - program definition and the start-up reset; see define.h.
#include "language/define.h"

#include <cstring>

#include "language/names.h"
#include "language/parse.h"
#include "language/registry.h"
#include "language/rewrite.h"
#include "language/source.h"
#include "language/tables.h"
#include "runtime/message_text.h"

void reset_global_tables() {
  // Touching the tables in this order creates them in this order, which
  // fixes their exit-time destruction in the reverse order: the snapshot
  // first, the DefinitionTable last.
  NameValueMap &definitions = definition_table();
  NameSet &no_memo = no_memo_set();
  // Obtaining the registry fills it; the reset then empties it, and the
  // prelude loader has it filled again.
  builtin_registry();
  prelude_snapshot();
  free_name_value_map(definitions);
  free_name_set(no_memo);
  clear_builtin_registry();
  free_name_value_map(prelude_snapshot());
}

Value make_builtin_placeholder(int arity) {
  brem_assert(arity >= 0 && arity <= 26);
  // Z, then ((\ x) body) around it from the innermost binder outwards.
  Value body = make_atom_value("Z");
  for (int i = arity - 1; i >= 0; i--) {
    char letter[2] = {(char)('a' + i), 0};
    body = make_application(
        make_application(make_atom_value("\\"), make_atom_value(letter)),
        body);
  }
  return body;
}

void enter_builtin_placeholders() {
  NameValueMap &definitions = definition_table();
  for (const BuiltinRegistryEntry &e : builtin_registry())
    name_value_map_set(definitions, share_bytes(e.first),
                       make_builtin_placeholder(e.second.arity));
}

void record_place_lines(const ByteString &text, PlaceLineSet &lines) {
  int64_t depth = 0;
  int64_t line = 1;
  for (int64_t i = 0; i < text->length; i++) {
    uint8_t c = text->data[i];
    if (c == '[') {
      depth++;
    } else if (c == ']') {
      depth--;
    } else if (c == '\n') {
      line++;
    } else if (c == '`' && depth == 0) {
      lines.insert(line);
    }
  }
}

bool split_definition_piece(Value piece, ByteString *name, Value *body,
                            bool *no_memo) {
  bool accepted = false;
  // ((\ X) B)
  if (binder_kind_of(piece) == 'u') {
    Node *x = app_arg(app_fun(piece));
    if (is_atom(x)) {
      *name = atom_text(x);
      *no_memo = false;
      accepted = true;
    } else if (is_atom(app_fun(x)) && atom_is(app_arg(x), "}")) {
      // NAME() before the first backslash parses to (NAME }).
      *name = atom_text(app_fun(x));
      *no_memo = true;
      accepted = true;
    }
    if (accepted) *body = value_tail(piece);
  }
  release_value(piece);
  return accepted;
}

// The kind of error a definition of key raises, or null when it may be
// defined.
static const char *name_error_kind(const ByteString &key) {
  if (is_local_name_bytes(key->data, key->length)) return "lower";
  if (bytes_equal_cstring(key, "\\") || bytes_equal_cstring(key, "{"))
    return "built";
  if (registry_find(share_bytes(key))) return "built";
  return nullptr;
}

// The program file's refusal: a "lower" or "built" error for the key, the
// piece starting right after its comma.
static bool refuse_program_name(ErrorReport &report, const ByteString &key,
                                const ByteString &text, int64_t comma) {
  (void)text;
  const char *kind = name_error_kind(key);
  if (!kind) return false;
  ByteString say;
  if (strcmp(kind, "lower") == 0) {
    say = make_bytes("Single lowercase letters (");
    append_bytes(say, share_bytes(key));
    append_cstring(say, ") cannot be defined as global variables.");
  } else {
    say = make_bytes("Built in function [");
    append_bytes(say, share_bytes(key));
    append_cstring(say, "] cannot be re-defined.");
  }
  set_report_field(report.say, say);
  set_report_field(report.kind, make_bytes(kind));
  set_report_field(report.vip, format_position(comma + 1));
  set_report_field(report.tip, shorten_text(share_bytes(key)));
  return true;
}

int64_t defined_program_bytes = 0;

// Parses one piece. Pieces without a place marker share one atom per text
// across the program when atoms is given: equal atoms end up as one node
// when the checker interns the definitions anyway, and sharing them from
// the start keeps a long program from holding an atom per token meanwhile.
// A piece with a marker gets atoms of its own: the marker's line goes into
// its atom, and a closed marker is annotated and evaluated before the
// definitions are interned, which must reach no atom outside it.
static Value parse_piece(ByteString text, SharedAtoms *atoms) {
  if (!atoms || memchr(text->data, '`', (size_t)text->length))
    return parse_expression(text);
  return parse_expression_sharing_atoms(text, *atoms);
}

bool define_pieces(const ByteString &text, PlaceLineSet &lines,
                   NameValueMap &definitions, NameSet &no_memo,
                   SharedAtoms *atoms, NameRefusal refuse,
                   ErrorReport &report) {
  brem_assert(text != nullptr && refuse != nullptr);
  PositionList commas = find_top_level(text, ",");
  int64_t main_end =
      position_list_empty(commas) ? text->length : commas.positions[commas.head];
  Value main_term = parse_piece(slice_bytes(text, 0, main_end), atoms);
  name_value_map_set(definitions, make_bytes(""), copy_value(main_term));
  number_place_markers(main_term, lines);

  bool failed = false;
  while (!position_list_empty(commas)) {
    int64_t comma = commas.positions[commas.head];
    Value piece = parse_piece(pop_tail_segment(commas, text), atoms);
    number_place_markers(copy_value(piece), lines);
    ByteString name;
    Value body;
    bool name_no_memo;
    if (!split_definition_piece(piece, &name, &body, &name_no_memo)) continue;
    if (!is_definable_name_bytes(name->data, name->length)) {
      // Passed over without a report.
      release_bytes(name);
      release_value(body);
      continue;
    }
    ByteString key = normalize_name(name);
    if (refuse(report, key, text, comma)) {
      release_bytes(key);
      release_value(body);
      failed = true;
      break;
    }
    if (name_no_memo) {
      // NAME()\B is stored as (I B) and evaluated at every use.
      name_value_map_set(definitions, share_bytes(key),
                         make_application(make_atom_value("I"), body));
      name_set_insert(no_memo, key);
    } else {
      name_value_map_set(definitions, share_bytes(key), body);
      name_set_erase(no_memo, key);
    }
  }
  free_position_list(commas);
  // Every line went to a marker unless a refused name ended the pieces.
  brem_assert(failed || lines.empty());
  return !failed;
}

void define_program(ErrorReport &report, ByteString text) {
  defined_program_bytes = text->length;
  ErrorReport fresh = make_error_report();
  int64_t position = 0;
  if (!check_brackets(share_bytes(text), fresh, &position)) {
    assign_error_report(report, fresh);
    destroy_error_report(fresh);
    release_bytes(text);
    return;
  }
  enter_builtin_placeholders();

  PlaceLineSet lines;
  record_place_lines(text, lines);
  ByteString source = normalize_source(text);
  SharedAtoms atoms;
  define_pieces(source, lines, definition_table(), no_memo_set(), &atoms,
                refuse_program_name, fresh);
  release_bytes(source);
  for (auto &e : atoms) release_value(e.second);
  assign_error_report(report, fresh);
  destroy_error_report(fresh);
}
