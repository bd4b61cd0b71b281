// Builtin registry: every name with its arity, lookups, refilling, and the
// placeholder handler.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "language/registry.h"

namespace {

// The builtins by arity, each group as one space-separated list.
struct ArityGroup {
  // The argument count that each name in the row must report from the registry.
  int arity;
  // Number of names expected in the string, written by hand so that a name lost or added while
  // editing a list shows up as a count mismatch.
  int count;
  // Each literal piece ends with a space because adjacent literals are joined without a separator.
  // Dropping the one after "ebadf" would read "ebadfeconnaborted" as a single name.
  const char *names;
};

// An arity may have several rows, since the test checks each row separately. The counts add up to
// 256, the total that the tests expect of the registry, so adding a builtin means changing its
// row's count and every 256 below.
const ArityGroup GROUPS[] = {
    {0, 1, "cray "},
    {0, 30,
     "abort addrinfo af_unspec ai_passive dirent eacces ebadf "
     "econnaborted efault eintr einval eio emfile enfile enodev "
     "enomem enotsock enxio eopnotsupp eoverflow errno "
     "ewouldblock getchar rand rand_max sock_stream stderr stdout "
     "time_t tmpfile "},
    {1, 24,
     "assert bond buck cape init leaf leak left lisp lits load "
     "lots rank real refh refi refj refk rght road tern type wave "
     "zits "},
    {1, 77,
     "abs acos asctime asin atan atof atoi atol ceil clearerr "
     "closedir closesocket cos cosh ctime erf erfc exit exp fabs "
     "fclose feof ferror fflush fgetc fileno floor free "
     "freeaddrinfo ftell gai_strerror getc getenv gmtime htonl "
     "htons isalnum isalpha isascii isblank isdigit isgraph "
     "islower isprint ispunct isspace isupper labs localtime log "
     "malloc mktime ntohl ntohs opendir perror putchar puts raise "
     "readdir remove rewind sin sinh sqrt srand strdup strerror "
     "strlen system tan tanh time tmpnam toascii tolower toupper "},
    {2, 35,
     "cent cmpr copy dash diff gteq less look mult over plus post "
     "powa raws rech reci recj reck redh redi redj redk refl refm "
     "refn refo relh reli relj relk remh remi remj remk same "},
    {2, 37,
     "bzero calloc difftime fd_set fdopen fgetpos fmod fopen "
     "fputc fputs frexp fsetpos gethostname hypot ldexp listen "
     "modf nextafter pow putc realloc rename setbuf shutdown "
     "strcasecmp strcat strchr strcmp strcpy strnlen strpbrk "
     "strrchr strspn strstr strtod strtok ungetc "},
    {3, 19,
     "cork recl recm recn reco redl redm redn redo rell relm reln "
     "relo reml remm remn remo todo trim "},
    {3, 22,
     "accept bind connect fgets fseek getpeername inet_pton "
     "memchr memcmp memcpy memmove memset read socket strncasecmp "
     "strncat strncmp strncpy strtok_r strtol strtoul write "},
    {4, 7, "fread fwrite getaddrinfo inet_ntop recv send strftime "},
    {5, 1, "setsockopt "},
    {6, 2, "recvfrom sendto "},
    {7, 1, "getnameinfo "},
};

BuiltinRegistryEntry *find(const char *name) {
  return registry_find(make_bytes(name));
}

} // namespace

// Checks both directions: each listed name is looked up in the registry, then each registry entry
// is looked for in the collected names.
TEST(Registry, EveryBuiltinHasItsArity) {
  std::set<std::string> all;
  for (const ArityGroup &g : GROUPS) {
    std::istringstream in(g.names);
    std::string name;
    int count = 0;
    // Extraction skips the separating spaces and fails at the end of the string, so the trailing
    // space yields no empty name.
    while (in >> name) {
      count++;
      all.insert(name);
      BuiltinRegistryEntry *e = find(name.c_str());
      // This must be an ASSERT, because the checks after it dereference the entry.
      ASSERT_NE(e, nullptr) << name;
      EXPECT_EQ(e->second.arity, g.arity) << name;
      EXPECT_NE(e->second.handler, nullptr) << name;
      // Every builtin has its own handler, none the placeholder's.
      EXPECT_NE(e->second.handler, &builtin_unimplemented) << name;
    }
    EXPECT_EQ(count, g.count) << "arity " << g.arity;
  }
  // A name listed twice still satisfies its row's count but enters the set only once, leaving
  // fewer than 256.
  EXPECT_EQ(all.size(), 256u);
  EXPECT_EQ(builtin_registry().size(), 256u);
  for (const BuiltinRow &row : BUILTIN_ROWS)
    EXPECT_NE(row.handler, &builtin_unimplemented) << row.name;
  // Nothing in the registry beyond the listed names.
  for (auto &e : builtin_registry())
    EXPECT_TRUE(all.count(std::string((char *)e.first->data, e.first->length)))
        << (char *)e.first->data;
}

// A lookup must match the whole name exactly: a change of case, a trailing space or a missing last
// letter finds nothing.
TEST(Registry, LookupsThatFindNothing) {
  ASSERT_NE(find("cray"), nullptr);
  EXPECT_EQ(find("cray")->second.arity, 0);
  EXPECT_EQ(find(""), nullptr);
  EXPECT_EQ(find("Plus"), nullptr);
  EXPECT_EQ(find("pLus"), nullptr);
  EXPECT_EQ(find("plus "), nullptr);
  EXPECT_EQ(find("plu"), nullptr);
  // The array has no terminating NUL, so the length argument alone bounds the name: 6 gives
  // "fd_set", 5 gives "fd_se", which is no builtin.
  const uint8_t text[] = {'f', 'd', '_', 's', 'e', 't'};
  ASSERT_NE(registry_find_text(text, 6), nullptr);
  EXPECT_EQ(registry_find_text(text, 6)->second.arity, 2);
  EXPECT_EQ(registry_find_text(text, 5), nullptr);
}

TEST(Registry, ArgumentCountsOfNamedCalls) {
  EXPECT_EQ(find("fd_set")->second.arity, 2);
  EXPECT_EQ(find("strtol")->second.arity, 3);
  EXPECT_EQ(find("strtoul")->second.arity, 3);
}

// Two names may share one handler, so a handler's address does not identify a single builtin.
TEST(Registry, SharedHandlerPairs) {
  const char *pairs[][2] = {
      {"ai_passive", "sock_stream"}, {"atoi", "atol"}, {"memcpy", "memmove"}};
  for (auto &p : pairs) {
    BuiltinRegistryEntry *a = find(p[0]);
    BuiltinRegistryEntry *b = find(p[1]);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->second.handler, b->second.handler) << p[0];
    EXPECT_EQ(a->second.arity, b->second.arity) << p[0];
  }
}

TEST(Registry, ClearedTableRefillsOnce) {
  // Fills the table first, so that the clear has entries to remove.
  builtin_registry();
  clear_builtin_registry();
  EXPECT_EQ(find("plus") != nullptr, true); // a lookup refills it
  EXPECT_EQ(builtin_registry().size(), 256u);
  EXPECT_EQ(builtin_registry().size(), 256u); // not 512
}

TEST(Registry, PlaceholderHandlerAnswersZ) {
  // The test keeps its own references to these two atoms and puts copies into the call, so their
  // counts can still be read after the handler has consumed it.
  Value name = make_atom_value("plus");
  Value a = make_atom_value("1");
  Value call = make_application(make_application(copy_value(name), copy_value(a)),
                                make_atom_value("2"));
  Value out = nullptr;
  // The handler stores its result through the pointer and returns that same pointer.
  EXPECT_EQ(builtin_unimplemented(&out, call), &out);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(atom_is(out, "Z"));
  EXPECT_EQ(node_refs(out), 1u);
  // The call was consumed: only our own references remain.
  EXPECT_EQ(node_refs(name), 1u);
  EXPECT_EQ(node_refs(a), 1u);
  release_value(out);
  release_value(name);
  release_value(a);
}
