// annotate_names.cpp - the arity of a name atom, read off its definition;
// see annotate_names.h.
#include "language/annotate_names.h"

#include "language/names.h"
#include "language/resolve.h"
#include "runtime/annotate.h"

// The number of leading lambdas ((\ w) B) of a definition, at most 11.
static int definition_arity(const Node *v) {
  int c = 0;
  while (is_app(v) && is_app(app_fun(v)) && is_atom(app_fun(app_fun(v))) &&
         atom_chars(app_fun(app_fun(v)))[0] == '\\' && atom_chars(app_fun(app_fun(v)))[1] == 0) {
    if (c < ARITY_UNKNOWN) c++;
    v = app_arg(v);
  }
  return c;
}

int definition_arity_of_name(const uint8_t *t, int64_t len) {
  brem_assert(len >= 1);
  if (!is_global_name_bytes(t, len)) return 1;
  if (NameValueEntry *d = resolve_name(t, len, false).definition)
    return definition_arity(d->second);
  return NAME_UNDEFINED;
}

void install_name_annotation() { name_atom_arity = definition_arity_of_name; }
