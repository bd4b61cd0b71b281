// prelude.cpp - the prelude text and its loader; see prelude.h.
#include "language/prelude.h"

#include "language/define.h"
#include "language/names.h"
#include "language/parse.h"
#include "language/registry.h"
#include "language/source.h"
#include "language/tables.h"

// Piece 30 ("[!]") holds three spaces after its second backslash, which
// normalisation drops.
static const char PRELUDE[] =
    R"P(,A\a\aS BKK,B\a\b\c\a b(c),C\a\b\c\a c b,D\a\b\c\d\a b c(d))P"
    R"P(,E\a\b\c\d\e\a b c(d)e,F\a\b\Vb a,G\a\VZ(BW BC DDV V(XJ)))P"
    R"P(,H\a\I,I\a\a,J\a\b\c\Va b,K\a\b\a,L\a\aK K(KH),M\a\a a,N\a\K)P"
    R"P(,O\a\b\b a(b),P\a\a XS I,Q\a\aZK,R\a\aZH)P"
    R"P(,U\a\b\c\d\e\e(Va b,Vc d),S\a\b\c\a c b(c),T\a\b\b a)P"
    R"P(,V\a\b\c\c a b,W\a\b\a b b,Z\a\Z,X\a\b\c\d\Vb a(d)c)P"
    R"P(,Y\a\b\a Ya b,[\]\a\b\c\Z,[{]\a\b\c\Z,[`]\a\Z,[!]\p\   p H K)P"
    R"P(,[&]\q\r\q r H,[|]\q\r\q K r,[+]\plus,[-]\dash,[*]\mult)P"
    R"P(,[/]\over,[%]\cent,[^]\powa,[<]\less,[>]\gteq,[=]\same)P"
    R"P(,[#]\diff,[$]\buck,[~]\wave,[.]\T,[@]\T,[:]\I,[?]\I,[;]\I)P"
    R"P(,[']\I,["]\I,[,]\I)P";
static_assert(sizeof PRELUDE - 1 == 563, "the prelude text is 563 bytes");

ByteString prelude_text() {
  return make_bytes_from(PRELUDE, (int64_t)(sizeof PRELUDE - 1));
}

void take_prelude_snapshot() {
  NameValueMap &snapshot = prelude_snapshot();
  free_name_value_map(snapshot);
  snapshot = copy_name_value_map(definition_table());
}

void load_prelude() {
  reset_global_tables();
  NameValueMap &definitions = definition_table();
  no_memo_set();
  prelude_snapshot();
  builtin_registry();

  ByteString source = normalize_source(prelude_text());
  PositionList commas = find_top_level(source, ",");
  // The empty text before the first comma is not used.
  while (!position_list_empty(commas)) {
    Value piece = parse_expression(pop_tail_segment(commas, source));
    // ((\ X) B): B is stored under the key of X's text.
    brem_assert(is_app(piece) && is_app(app_fun(piece)));
    ByteString key = normalize_name(atom_text(app_arg(app_fun(piece))));
    name_value_map_set(definitions, key, value_tail(piece));
    release_value(piece);
  }
  free_position_list(commas);
  release_bytes(source);
  take_prelude_snapshot();
}
