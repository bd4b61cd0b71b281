// builtin_table.cpp - writes the guide's table of every builtin, by group,
// from the builtin table itself (name and arity) and the one-line notes
// below, and checks or rewrites that table in docs/guide.md.
//
//   brem_builtin_table                 print the table (Markdown)
//   brem_builtin_table --check GUIDE   exit 1 unless GUIDE holds it exactly
//   brem_builtin_table --write GUIDE   put it into GUIDE
//
// The table stands in the guide between the two marker lines BEGIN_MARK
// and END_MARK. Every builtin must have exactly one note and every note a
// builtin, so adding, renaming or re-arity-ing a builtin fails the check
// until its note and the guide follow.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "language/registry.h"

namespace {

// The two literals join into one line, an HTML comment that Markdown renderers do not show.
// find_table looks for this exact text, so after any change to the wording a guide that still
// holds the old marker is no longer recognised, by --check or by --write. The marker in the guide
// then has to be changed by hand, once, to match.
const char *const BEGIN_MARK =
    "<!-- builtin table: written by build/brem_builtin_table --write docs/guide.md; "
    "edit tools/builtin_table.cpp, not this table -->";
// The search for this text starts at BEGIN_MARK and stops at the first hit, so neither BEGIN_MARK
// nor any title, intro or note may contain it. If one did, the range found in the guide would end
// early and the rest of the old table would stay behind after a write.
const char *const END_MARK = "<!-- end of builtin table -->";

// One section of the table. build_table gives each group a level-three heading, the optional
// sentence and its own three-column table, in the order of GROUPS.
struct Group {
  const char *title;
  // Must point to a string even when there is nothing to say, because build_table reads its first
  // character to decide whether to print it. It stands as a paragraph outside the table, so the
  // ban on '|' that holds for notes does not apply here.
  const char *intro; // one sentence under the heading, or ""
};

// One row of the table, without the arity, which build_table takes from BUILTIN_ROWS so that it is
// not kept in two places.
struct Note {
  // Has to match the name in BUILTIN_ROWS character for character. It also goes between backquotes
  // into the first column.
  const char *name;
  // Must lie between 0 and GROUP_COUNT - 1, since a note is printed only when the group loop
  // reaches its number. Use the enum names below rather than plain numbers.
  int group; // index into GROUPS
  // Markdown for the last cell, copied as it stands. It has to stay on one line, as a newline
  // would end the table row, and must not hold a '|', which would start another cell; build_table
  // tests for the latter.
  const char *line;
};

// The position of an entry is its group number, so this list and the enum below must keep the same
// order. A new group in the middle needs its enum name at the same place; otherwise the notes from
// there on land under the wrong headings, and build_table compares only names, so it would not
// report that.
const Group GROUPS[] = {
    {"Arithmetic and joining",
     "The operators `+ - * / % ^` are these builtins. Integers stay exact; an integer meeting a "
     "binary number gives a binary number, anything meeting a real gives a real."},
    {"Comparison and the unary operators",
     "`= # < >` and the unary `$ ~`. Values of different kinds are never equal."},
    {"Elements", "A negative index counts from the end: `01` (minus one) is the last element."},
    {"Conversions", ""},
    {"Bits", ""},
    {"Bracket-text trees", ""},
    {"Compiling at run time", ""},
    {"Values and raw memory",
     "An address that no object can have (0, 1 to 65535, or 2^47 and above) gives `Z`; `post` "
     "of 0 bytes reads nothing and takes 0 too."},
    {"Checked byte access",
     "Little-endian unsigned integers of 8, 16, 32 or 64 bits (letters h i j k to read, l m n o "
     "to write) at a byte offset inside a text; out of bounds gives `Z`."},
    {"Unchecked byte access",
     "The same reads and writes, but the sign of an offset is ignored and a write changes the "
     "text in place for everyone who holds it; an element past the end, a lazily joined bracket "
     "text or a write that would unbalance the brackets gives `Z`."},
    {"Life of values", ""},
    {"Constants", "Numbers as this system's C library uses them."},
    {"Streams and files",
     "Streams are addresses held in integers. Output through `stdout` and `stderr` is buffered "
     "by the C library."},
    {"Memory",
     "Addresses are integers; the program frees what it allocates. In every binding an address "
     "that no object can have (1 to 65535, or 2^47 and above) gives `Z`."},
    {"Strings",
     "A text argument may be a byte text, a bracket text (brackets included) or an address."},
    {"Character classes and number parsing", ""},
    {"Time and process", ""},
    {"Math", "They take reals only (an integer gives `Z`): `real 2` makes one."},
    {"Sockets", ""},
    {"Name resolution, byte order and descriptor sets", ""},
    {"Directory streams", ""},
};
// Follows the initialiser list by itself, so a group added to GROUPS is printed without changing a
// number here. It is an int to match the loop counter and Note::group.
constexpr int GROUP_COUNT = sizeof GROUPS / sizeof GROUPS[0];

// Names for positions in GROUPS, counted from 0: ARITH is 0 and selects "Arithmetic and joining",
// MATH is 17 and selects "Math", DIRS is 20 and selects the last entry. MEMORY_VALUES (7) and
// MEMORY (13) are different sections, the first for the language's own values and the second for
// the C allocation and block functions. The enum is unscoped so that its names convert to the int
// in Note.
enum {
  ARITH, COMPARE, ELEMENTS, CONVERT, BITS, TREES, COMPILE, MEMORY_VALUES, CHECKED, UNCHECKED,
  LIFE, CONSTANTS, STREAMS, MEMORY, STRINGS, CTYPE, TIMEPROC, MATH, SOCKETS, RESOLVE, DIRS
};

// Within a group, rows appear in the guide in the order they have here, so moving an entry changes
// the built table and makes --check fail until the guide is rewritten. The blank lines between
// blocks are for reading only: the group field alone decides the section, and an entry placed in
// another block still prints under its own group. A new builtin needs one entry here, with its
// name spelled as in BUILTIN_ROWS.
const Note NOTES[] = {
    {"plus", ARITH, "`+`: sum; joins two texts, a text and a number, or two arrays"},
    {"dash", ARITH,
     "`-`: difference; `t - n` drops n bytes from the front of a text (from the back when n is "
     "negative), `a - n` n slots from the back of an array (from the front when negative)"},
    {"mult", ARITH, "`*`: product; `t * n` repeats a text or an array n times"},
    {"over", ARITH, "`/`: quotient (integers: rounded down, `Z` for 0); `a / x` appends x to an array"},
    {"cent", ARITH,
     "`%`: remainder (integers: never negative, `Z` for 0); `x % a` puts x in front of an array"},
    {"powa", ARITH, "`^`: power (integers: a negative exponent gives 0); `a ^ x` appends x to an array"},

    {"same", COMPARE, "`=`: `K` when equal, `H` when not"},
    {"diff", COMPARE, "`#`: `K` when different, `H` when equal"},
    {"less", COMPARE, "`<`: `K` when the first is smaller than the second"},
    {"gteq", COMPARE, "`>`: `K` when the first is at least the second (greater or equal)"},
    {"cmpr", COMPARE,
     "structural order of any two values: 1 before, 0 equal, `01` (minus one) after; numbers by "
     "their text"},
    {"raws", COMPARE, "`K` when both arguments are the very same node"},
    {"buck", COMPARE,
     "`$`: `K` for a number that is not negative, else `H`; the first byte of a byte text; a "
     "bracket text without its last element"},
    {"wave", COMPARE,
     "`~`: negation; a byte text without its first byte; the last element of a bracket text"},

    {"look", ELEMENTS,
     "`look x i`: element i of a text (a byte, as an integer), an array (a slot), a number or a "
     "real (a bit, `K` or `H`)"},
    {"trim", ELEMENTS, "`trim s a b`: elements a to b-1 of a text or an array"},
    {"rank", ELEMENTS,
     "size: bytes of a text, slots of an array, characters of a number's text, 8 for a real"},
    {"cork", ELEMENTS,
     "`cork x i v`: x with element i replaced by v (changed in place when nothing else holds "
     "x)"},

    {"init", CONVERT,
     "to a byte text: a bracket text's inner bytes, an integer's low byte, a real's 8 bytes"},
    {"real", CONVERT, "to a real: a number, or the decimal number a text begins with"},
    {"zits", CONVERT,
     "to a bracket text: a byte text without newlines and with balanced brackets, a real, an "
     "integer's low byte, an array"},
    {"cape", CONVERT,
     "byte text to bracket text and back, writing `[p]`, `[q]`, `[r]` for newline, `[`, `]`"},
    {"lisp", CONVERT, "the printed form of any value, as a bracket text"},
    {"type", CONVERT,
     "the kind of a value: `[hint]`, `[numb]`, `[real]`, `[post]`, `[zits]`, `[cray]` or "
     "`[void]`"},

    {"lots", BITS, "the bits of a number, real or byte text as a list of `K` and `H`, lowest first"},
    {"lits", BITS,
     "a number from a bit list or number text, a real (exactly, as a binary number), or the "
     "first 8 bytes of a text"},

    {"leaf", TREES, "`K` for the empty bracket text, `H` for any other"},
    {"left", TREES, "a bracket text without its last element (a tree's left part)"},
    {"rght", TREES, "the last element of a bracket text (a tree's right part)"},

    {"load", COMPILE,
     "compiles program text (byte text, bracket text or C string), adds its definitions, gives "
     "its main expression's value; `Z` on any failure"},
    {"road", COMPILE, "like `load`, but a failed compilation stops the run with its error banner"},

    {"copy", MEMORY_VALUES, "`copy v a`: writes the bytes of v at address a; gives `I`"},
    {"post", MEMORY_VALUES, "`post a n`: a byte text of the n bytes at address a"},
    {"leak", MEMORY_VALUES, "the address of a value's node, kept alive for the rest of the run"},
    {"bond", MEMORY_VALUES, "the value whose node address `leak` gave"},
    {"cray", MEMORY_VALUES, "the empty array; `cray n` makes n empty slots"},

    {"rech", CHECKED, "`rech s d`: 8 bits at offset d of a bracket text"},
    {"reci", CHECKED, "`reci s d`: 16 bits at offset d of a bracket text"},
    {"recj", CHECKED, "`recj s d`: 32 bits at offset d of a bracket text"},
    {"reck", CHECKED, "`reck s d`: 64 bits at offset d of a bracket text"},
    {"recl", CHECKED, "`recl s d v`: the bracket text with 8 bits at offset d set to v"},
    {"recm", CHECKED, "`recm s d v`: the same for 16 bits"},
    {"recn", CHECKED, "`recn s d v`: the same for 32 bits"},
    {"reco", CHECKED, "`reco s d v`: the same for 64 bits"},
    {"relh", CHECKED, "`relh s d`: 8 bits at offset d of a byte text"},
    {"reli", CHECKED, "`reli s d`: 16 bits at offset d of a byte text"},
    {"relj", CHECKED, "`relj s d`: 32 bits at offset d of a byte text"},
    {"relk", CHECKED, "`relk s d`: 64 bits at offset d of a byte text"},
    {"rell", CHECKED, "`rell s d v`: the byte text with 8 bits at offset d set to v"},
    {"relm", CHECKED, "`relm s d v`: the same for 16 bits"},
    {"reln", CHECKED, "`reln s d v`: the same for 32 bits"},
    {"relo", CHECKED, "`relo s d v`: the same for 64 bits"},

    {"redh", UNCHECKED, "`redh s d`: 8 bits at offset d of a bracket text"},
    {"redi", UNCHECKED, "`redi s d`: 16 bits at offset d of a bracket text"},
    {"redj", UNCHECKED, "`redj s d`: 32 bits at offset d of a bracket text"},
    {"redk", UNCHECKED, "`redk s d`: 64 bits at offset d of a bracket text"},
    {"redl", UNCHECKED, "`redl s d v`: writes 8 bits at offset d of a bracket text, gives it"},
    {"redm", UNCHECKED, "`redm s d v`: the same for 16 bits"},
    {"redn", UNCHECKED, "`redn s d v`: the same for 32 bits"},
    {"redo", UNCHECKED, "`redo s d v`: the same for 64 bits"},
    {"remh", UNCHECKED, "`remh s d`: 8 bits at offset d of a byte text"},
    {"remi", UNCHECKED, "`remi s d`: 16 bits at offset d of a byte text"},
    {"remj", UNCHECKED, "`remj s d`: 32 bits at offset d of a byte text"},
    {"remk", UNCHECKED, "`remk s d`: 64 bits at offset d of a byte text"},
    {"reml", UNCHECKED, "`reml s d v`: writes 8 bits at offset d of a byte text, gives it"},
    {"remm", UNCHECKED, "`remm s d v`: the same for 16 bits"},
    {"remn", UNCHECKED, "`remn s d v`: the same for 32 bits"},
    {"remo", UNCHECKED, "`remo s d v`: the same for 64 bits"},
    {"refh", UNCHECKED, "`refh a`: 8 bits at address a"},
    {"refi", UNCHECKED, "`refi a`: 16 bits at address a"},
    {"refj", UNCHECKED, "`refj a`: 32 bits at address a"},
    {"refk", UNCHECKED, "`refk a`: 64 bits at address a (a pointer, such as an argument's)"},
    {"refl", UNCHECKED, "`refl a v`: writes 8 bits at address a; gives `I`"},
    {"refm", UNCHECKED, "`refm a v`: writes 16 bits at address a"},
    {"refn", UNCHECKED, "`refn a v`: writes 32 bits at address a"},
    {"refo", UNCHECKED, "`refo a v`: writes 64 bits at address a"},

    {"tern", LIFE, "the one shared copy of all values equal to its argument"},
    {"todo", LIFE,
     "`todo f x` is a value that evaluates `f x` once nothing holds it any more (a finaliser); "
     "`todo f x g` is `g f x`"},
    {"assert", LIFE, "`K` gives `I`; `H` ends the process with an assertion message"},

    {"addrinfo", CONSTANTS, "48, the size of an addrinfo record"},
    {"dirent", CONSTANTS, "296, the size of a directory entry record"},
    {"time_t", CONSTANTS, "8, the size of a time cell"},
    {"af_unspec", CONSTANTS, "0, the address family \"any\""},
    {"ai_passive", CONSTANTS, "1, the addrinfo flag for a listening address"},
    {"sock_stream", CONSTANTS, "1, the stream socket type"},
    {"rand_max", CONSTANTS, "32767, the largest number `rand` gives"},
    {"eacces", CONSTANTS, "error number: permission denied"},
    {"ebadf", CONSTANTS, "error number: bad file descriptor"},
    {"econnaborted", CONSTANTS, "error number: connection aborted"},
    {"efault", CONSTANTS, "error number: bad address"},
    {"eintr", CONSTANTS, "error number: interrupted call"},
    {"einval", CONSTANTS, "error number: invalid argument"},
    {"eio", CONSTANTS, "error number: input/output error"},
    {"emfile", CONSTANTS, "error number: too many open files"},
    {"enfile", CONSTANTS, "error number: too many open files in the system"},
    {"enodev", CONSTANTS, "error number: no such device"},
    {"enomem", CONSTANTS, "error number: out of memory"},
    {"enotsock", CONSTANTS, "error number: not a socket"},
    {"enxio", CONSTANTS, "error number: no such device or address"},
    {"eopnotsupp", CONSTANTS, "error number: operation not supported"},
    {"eoverflow", CONSTANTS, "error number: value too large"},
    {"ewouldblock", CONSTANTS, "error number: the call would block"},

    {"fopen", STREAMS, "`fopen path mode`: opens a file; the stream, 0 on failure"},
    {"fdopen", STREAMS, "`fdopen fd mode`: a stream on an open descriptor"},
    {"tmpfile", STREAMS, "a new temporary file opened for update"},
    {"stdout", STREAMS, "the standard output stream"},
    {"stderr", STREAMS, "the standard error stream"},
    {"fclose", STREAMS, "closes a stream; 0 on success"},
    {"fflush", STREAMS, "writes out a stream's buffer (0: every output stream)"},
    {"feof", STREAMS, "non-zero once a stream has met the end of its file"},
    {"ferror", STREAMS, "non-zero once a stream has met an error"},
    {"clearerr", STREAMS, "clears a stream's end and error flags"},
    {"fileno", STREAMS, "the descriptor under a stream"},
    {"setbuf", STREAMS, "`setbuf s buf`: buffers a stream through 512 bytes at buf (0: unbuffered)"},
    {"fgetc", STREAMS, "the next byte of a stream, -1 at the end"},
    {"getc", STREAMS, "the next byte of a stream, -1 at the end"},
    {"getchar", STREAMS, "the next byte of standard input, -1 at the end"},
    {"ungetc", STREAMS, "`ungetc c s`: pushes a byte back onto a stream"},
    {"fgets", STREAMS,
     "`fgets buf n s`: reads a line (at most n-1 bytes) into buf; buf, or 0 at the end"},
    {"fread", STREAMS, "`fread buf size n s`: reads n items into buf; the number read"},
    {"fputc", STREAMS, "`fputc c s`: writes a byte to a stream"},
    {"putc", STREAMS, "`putc c s`: writes a byte to a stream"},
    {"putchar", STREAMS, "writes a byte to standard output"},
    {"fputs", STREAMS, "`fputs a s`: writes the C string at address a to a stream"},
    {"puts", STREAMS, "writes a text and a newline to standard output"},
    {"fwrite", STREAMS, "`fwrite text size n s`: writes n items of a text to a stream"},
    {"fseek", STREAMS, "`fseek s offset origin`: moves in a stream (origin 0 start, 1 here, 2 end)"},
    {"ftell", STREAMS, "the position in a stream"},
    {"rewind", STREAMS, "moves back to the start of a stream"},
    {"fgetpos", STREAMS, "`fgetpos s cell`: stores the position in an 8-byte cell"},
    {"fsetpos", STREAMS, "`fsetpos s cell`: moves to the position stored in the cell"},
    {"read", STREAMS, "`read fd buf n`: reads up to n bytes from a descriptor; the number read"},
    {"write", STREAMS, "`write fd text n`: writes n bytes to a descriptor, unbuffered"},
    {"remove", STREAMS, "deletes a file; 0 on success"},
    {"rename", STREAMS, "`rename old new`: renames a file; 0 on success"},
    {"tmpnam", STREAMS, "a name for a temporary file, in buf or (for 0) a shared buffer"},

    {"malloc", MEMORY, "a new block of n bytes; 0 when memory runs out"},
    {"calloc", MEMORY, "`calloc n size`: a new zero-filled block of n times size bytes"},
    {"realloc", MEMORY, "`realloc a n`: the block resized to n bytes (it may move)"},
    {"free", MEMORY, "releases a block"},
    {"memchr", MEMORY, "`memchr a c n`: the address of the first byte c within n bytes, or 0"},
    {"memcmp", MEMORY, "`memcmp a b n`: compares n bytes: -1, 0 or 1"},
    {"memcpy", MEMORY, "`memcpy to from n`: copies n bytes (overlap allowed)"},
    {"memmove", MEMORY, "`memmove to from n`: copies n bytes (overlap allowed)"},
    {"memset", MEMORY, "`memset a c n`: fills n bytes with c"},
    {"bzero", MEMORY, "`bzero a n`: fills n bytes with 0"},

    {"strlen", STRINGS, "the number of bytes before the first NUL"},
    {"strnlen", STRINGS, "`strnlen t n`: the same, at most n"},
    {"strcmp", STRINGS, "compares two strings: -1, 0 or 1"},
    {"strncmp", STRINGS, "`strncmp a b n`: compares at most n bytes"},
    {"strcasecmp", STRINGS, "compares two strings ignoring ASCII case"},
    {"strncasecmp", STRINGS, "`strncasecmp a b n`: the same over at most n bytes"},
    {"strchr", STRINGS, "`strchr t c`: the address of the first byte c, or 0"},
    {"strrchr", STRINGS, "`strrchr t c`: the address of the last byte c, or 0"},
    {"strstr", STRINGS, "`strstr t part`: the address where part first occurs, or 0"},
    {"strpbrk", STRINGS, "`strpbrk t set`: the address of the first byte from set, or 0"},
    {"strspn", STRINGS, "`strspn t set`: the length of the leading run of bytes from set"},
    {"strcpy", STRINGS, "`strcpy to t`: copies a string into the block at to"},
    {"strcat", STRINGS, "`strcat to t`: appends a string to the one at to"},
    {"strncpy", STRINGS, "`strncpy to from n`: copies at most n bytes"},
    {"strncat", STRINGS, "`strncat to t n`: appends at most n bytes"},
    {"strdup", STRINGS, "a new block holding a copy of the string"},
    {"strtok", STRINGS, "`strtok t delims`: the next token, or 0; t = 0 goes on in the last string"},
    {"strtok_r", STRINGS, "`strtok_r t delims cell`: the same with its state in a cell"},
    {"strerror", STRINGS, "the address of the message text of an error number"},

    {"isalnum", CTYPE, "`K` for an ASCII letter or digit, else `H`"},
    {"isalpha", CTYPE, "`K` for an ASCII letter"},
    {"isascii", CTYPE, "`K` for 0 to 127"},
    {"isblank", CTYPE, "`K` for space or tab"},
    {"isdigit", CTYPE, "`K` for a decimal digit"},
    {"isgraph", CTYPE, "`K` for a visible ASCII character"},
    {"islower", CTYPE, "`K` for a lower-case letter"},
    {"isprint", CTYPE, "`K` for a visible ASCII character or space"},
    {"ispunct", CTYPE, "`K` for ASCII punctuation"},
    {"isspace", CTYPE, "`K` for white space"},
    {"isupper", CTYPE, "`K` for an upper-case letter"},
    {"toascii", CTYPE, "the low 7 bits"},
    {"tolower", CTYPE, "the lower-case letter of an upper-case one"},
    {"toupper", CTYPE, "the upper-case letter of a lower-case one"},
    {"atof", CTYPE, "the decimal number a text begins with, as a real"},
    {"atoi", CTYPE, "the integer a text begins with (32 bits)"},
    {"atol", CTYPE, "the integer a text begins with (32 bits)"},
    {"strtod", CTYPE, "`strtod t cell`: a real read from t; cell (or 0) gets the end address"},
    {"strtol", CTYPE, "`strtol t cell base`: a 32-bit integer read in the base"},
    {"strtoul", CTYPE, "`strtoul t cell base`: an unsigned 32-bit integer read in the base"},

    {"time", TIMEPROC, "the current time in seconds (also stored in a cell, unless 0)"},
    {"localtime", TIMEPROC, "the address of the local time record of a time cell"},
    {"gmtime", TIMEPROC, "the address of the UTC time record of a time cell"},
    {"mktime", TIMEPROC, "the time of a local time record"},
    {"asctime", TIMEPROC, "the address of the 26-byte text of a time record"},
    {"ctime", TIMEPROC, "the address of the 26-byte local time text of a time cell"},
    {"difftime", TIMEPROC, "`difftime later earlier`: seconds between two times, as a real"},
    {"strftime", TIMEPROC, "`strftime buf n format record`: formats a time record into buf"},
    {"rand", TIMEPROC, "a pseudo-random number from 0 to 32767, new at each use"},
    {"srand", TIMEPROC, "seeds `rand`"},
    {"getenv", TIMEPROC, "the address of an environment variable's value, 0 when it is not set"},
    {"system", TIMEPROC, "runs a shell command; its status"},
    {"raise", TIMEPROC,
     "sends signal 2 (as an interrupt), 4, 6, 8, 11 or 15 to the process itself; -1 for others"},
    {"errno", TIMEPROC, "the error number the last failed C call left"},
    {"perror", TIMEPROC, "writes a prefix and the current error's message to standard error"},
    {"exit", TIMEPROC, "ends the process with the given status, flushing streams"},
    {"abort", TIMEPROC, "ends the process abnormally"},

    {"abs", MATH, "the magnitude of an integer"},
    {"labs", MATH, "the magnitude of an integer's low 32 bits"},
    {"fabs", MATH, "the magnitude of a real"},
    {"ceil", MATH, "rounds up"},
    {"floor", MATH, "rounds down"},
    {"sqrt", MATH, "square root"},
    {"exp", MATH, "e to the power x"},
    {"log", MATH, "natural logarithm"},
    {"pow", MATH, "`pow x y`: x to the power y"},
    {"fmod", MATH, "`fmod x y`: remainder with the sign of x"},
    {"hypot", MATH, "`hypot x y`: the length of the vector (x, y)"},
    {"nextafter", MATH, "`nextafter x y`: the next real after x towards y"},
    {"frexp", MATH, "`frexp x a`: the fraction of x; its exponent of 2 goes to address a"},
    {"ldexp", MATH, "`ldexp x e`: x times 2 to the e"},
    {"modf", MATH, "`modf x a`: the fractional part of x; the integral part goes to address a"},
    {"sin", MATH, "sine"},
    {"cos", MATH, "cosine"},
    {"tan", MATH, "tangent"},
    {"asin", MATH, "arc sine"},
    {"acos", MATH, "arc cosine"},
    {"atan", MATH, "arc tangent"},
    {"sinh", MATH, "hyperbolic sine"},
    {"cosh", MATH, "hyperbolic cosine"},
    {"tanh", MATH, "hyperbolic tangent"},
    {"erf", MATH, "error function"},
    {"erfc", MATH, "complementary error function"},

    {"socket", SOCKETS, "`socket family type protocol`: a new socket, -1 on failure"},
    {"bind", SOCKETS, "`bind s addr len`: gives a socket its local address"},
    {"listen", SOCKETS, "`listen s backlog`: makes a socket accept connections"},
    {"accept", SOCKETS, "`accept s addr lencell`: the next connection's socket"},
    {"connect", SOCKETS, "`connect s addr len`: connects a socket"},
    {"send", SOCKETS, "`send s text n flags`: sends bytes; the number sent"},
    {"sendto", SOCKETS, "`sendto s text n flags addr len`: sends to an address"},
    {"recv", SOCKETS, "`recv s buf n flags`: receives bytes; the number received"},
    {"recvfrom", SOCKETS, "`recvfrom s buf n flags addr lencell`: receives, with the sender"},
    {"shutdown", SOCKETS, "`shutdown s how`: ends reading, writing or both"},
    {"closesocket", SOCKETS, "closes a socket"},
    {"setsockopt", SOCKETS, "`setsockopt s level name value len`: sets a socket option"},
    {"getpeername", SOCKETS, "`getpeername s addr lencell`: the connected peer's address"},
    {"gethostname", SOCKETS, "`gethostname buf n`: this machine's name into buf"},

    {"getaddrinfo", RESOLVE,
     "`getaddrinfo host service hints cell`: looks up addresses; a list of addrinfo records "
     "into cell"},
    {"freeaddrinfo", RESOLVE, "releases an addrinfo list"},
    {"getnameinfo", RESOLVE, "host and service names of a socket address"},
    {"gai_strerror", RESOLVE, "the address of the message of a `getaddrinfo` error code"},
    {"inet_pton", RESOLVE, "`inet_pton family text to`: a numeric address from its text"},
    {"inet_ntop", RESOLVE, "`inet_ntop family addr buf n`: the text of a numeric address"},
    {"htonl", RESOLVE, "32 bits from host to network byte order"},
    {"htons", RESOLVE, "16 bits from host to network byte order"},
    {"ntohl", RESOLVE, "32 bits from network to host byte order"},
    {"ntohs", RESOLVE, "16 bits from network to host byte order"},
    {"fd_set", RESOLVE, "`fd_set s set`: adds a socket to a descriptor set record"},

    {"opendir", DIRS, "opens a directory for reading its entries; 0 on failure"},
    {"readdir", DIRS, "the next entry as a directory entry record, 0 after the last"},
    {"closedir", DIRS, "closes a directory stream; 0 on success"},
};

// The table as Markdown, or the empty text after writing each mismatch
// between the builtins and the notes to stderr.
std::string build_table() {
  // The keys are std::string so that a note and a builtin match by their characters, not by the
  // address of a literal. The map serves twice, first to compare the two sets of names and later
  // to fill the arity column.
  std::map<std::string, int> arity;
  for (const BuiltinRow &row : BUILTIN_ROWS) arity[row.name] = row.arity;
  // A mismatch clears this flag but does not stop the checks, so one run reports everything that
  // has to be put right.
  bool ok = true;
  std::set<std::string> noted;
  for (const Note &n : NOTES) {
    // insert reports in .second whether the name was new. A second note for the same name is
    // refused here, as it would otherwise give the builtin two rows, possibly in two different
    // groups. The set is also what the reverse check after this loop reads.
    if (!noted.insert(n.name).second) {
      std::cerr << "builtin_table: two notes for " << n.name << "\n";
      ok = false;
    }
    // count is used because arity[n.name] would add a missing name with arity 0 and so turn the
    // stray note into an apparent builtin. A renamed builtin shows up twice in the messages: its
    // old name here, its new name in the loop below.
    if (!arity.count(n.name)) {
      std::cerr << "builtin_table: a note for " << n.name << ", which is no builtin\n";
      ok = false;
    }
    // A '|' separates cells in a Markdown table, so one inside a note would split the last column.
    // Only the note text is tested, not titles or intros, which are printed outside the table
    // rows.
    if (strchr(n.line, '|')) {
      std::cerr << "builtin_table: the note for " << n.name << " holds a '|'\n";
      ok = false;
    }
  }
  // The other direction: builtins that no note mentions. The map is sorted, so they are listed by
  // name, whatever their order in BUILTIN_ROWS. The message gives the arity to help whoever writes
  // the note.
  for (const auto &[name, a] : arity)
    if (!noted.count(name)) {
      std::cerr << "builtin_table: builtin " << name << " (arity " << a
                << ") has no note in tools/builtin_table.cpp\n";
      ok = false;
    }
  // The empty text can stand for failure because a finished table begins with BEGIN_MARK and is
  // therefore never empty. main relies on this and turns it into exit status 1.
  if (!ok) return "";

  std::ostringstream out;
  // The text built from here on must have exactly the extent that find_table cuts out of a guide:
  // from the first character of BEGIN_MARK to the newline after END_MARK. If the two disagree,
  // even by one newline, --check fails on a guide that --write has just updated.
  out << BEGIN_MARK << "\n";
  for (int g = 0; g < GROUP_COUNT; g++) {
    out << "\n### " << GROUPS[g].title << "\n\n";
    // Tests for an empty string by its first character. Without the test, a group such as "Bits"
    // would get extra blank lines between its heading and its table.
    if (*GROUPS[g].intro) out << GROUPS[g].intro << "\n\n";
    out << "| builtin | arity | what it does |\n|---|---|---|\n";
    // Goes through all notes once for each group, which keeps their order in NOTES and needs no
    // sorting; the list is short enough for that. Looking up the arity with [] adds nothing to the
    // map here, since the checks above have shown that every note names a builtin.
    for (const Note &n : NOTES)
      if (n.group == g) out << "| `" << n.name << "` | " << arity[n.name] << " | " << n.line << " |\n";
  }
  // The blank line ends the last table, so that the marker is not taken for another row of it.
  out << "\n" << END_MARK << "\n";
  return out.str();
}

// Reads the whole file into text. It returns false, leaving text as it was, when the file cannot
// be opened. An empty file counts as read and gives an empty text, so main then complains about
// missing markers, not about an unreadable file.
bool read_file(const char *path, std::string &text) {
  // Binary mode keeps line endings as they are on systems that translate them, so the comparison
  // sees the real bytes and --write leaves the rest of the guide unchanged.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// Finds the table in the guide: [begin, end) covering both marker lines.
bool find_table(const std::string &guide, size_t &begin, size_t &end) {
  // The first occurrence counts. The outputs are meaningful only when the function returns true:
  // with a begin marker but no end marker, begin is already set while end is not.
  begin = guide.find(BEGIN_MARK);
  if (begin == std::string::npos) return false;
  // Searching from begin skips any end marker that stands earlier in the guide, so end is always
  // greater than begin and the subtraction in main cannot wrap around.
  size_t e = guide.find(END_MARK, begin);
  if (e == std::string::npos) return false;
  // For example, with BEGIN_MARK at offset 100 and END_MARK, which is 29 characters long, at
  // offset 5000, end becomes 5029, and 5030 once the newline below is included.
  end = e + strlen(END_MARK);
  // The built table ends in a newline, so the one after the marker belongs to the range; left out,
  // it would make every comparison fail and each write would add another blank line. The size is
  // tested first because the marker may be the last thing in the file.
  if (end < guide.size() && guide[end] == '\n') end++;
  return true;
}

} // namespace

// Exit status 0 means the table was printed, matched or written; 1 means that the notes, the guide
// or the output file failed; 2 means a wrong command line.
int main(int argc, char **argv) {
  // Built before the arguments are looked at, so a mismatch between notes and builtins ends the
  // run in every mode, and --write cannot put an incomplete table into a guide.
  std::string table = build_table();
  if (table.empty()) return 1;
  if (argc == 1) {
    std::cout << table;
    return 0;
  }
  // The count is tested first so that argv[1] is read only when it is there. Giving --check or
  // --write without a file ends up here too.
  if (argc != 3 || (strcmp(argv[1], "--check") != 0 && strcmp(argv[1], "--write") != 0)) {
    std::cerr << "usage: brem_builtin_table [--check GUIDE | --write GUIDE]\n";
    return 2;
  }
  std::string guide;
  if (!read_file(argv[2], guide)) {
    std::cerr << "builtin_table: cannot read " << argv[2] << "\n";
    return 1;
  }
  // Left without values, since find_table sets both before it returns true and they are not used
  // otherwise.
  size_t begin, end;
  if (!find_table(guide, begin, end)) {
    std::cerr << "builtin_table: " << argv[2] << " has no line\n  " << BEGIN_MARK
              << "\nfollowed by a line\n  " << END_MARK << "\n";
    return 1;
  }
  // Markers included, because the built table carries them as well.
  std::string current = guide.substr(begin, end - begin);
  if (strcmp(argv[1], "--check") == 0) {
    // This comparison of all bytes alone decides the result. The loop below only looks for the
    // first differing line to show, and the guide is not changed in this mode.
    if (current == table) return 0;
    std::istringstream want(table), got(current);
    std::string w, g;
    int line = 1;
    while (true) {
      // Both reads are made on every pass, each in its own initialiser. Joined with &&, the second
      // would be skipped once the first text ended, and the two would no longer be at the same
      // line. The casts are needed because a stream converts to bool only explicitly.
      bool hw = (bool)std::getline(want, w), hg = (bool)std::getline(got, g);
      if (!hw && !hg) break;
      // A text that has run out counts as a difference and is shown as <end>. Only the first
      // difference is printed, since after one added or removed row all later lines would differ
      // too.
      if (!hw || !hg || w != g) {
        std::cerr << "builtin_table: the table in " << argv[2] << " is out of date (line " << line
                  << " of the table)\n  guide: " << (hg ? g : "<end>")
                  << "\n  built: " << (hw ? w : "<end>") << "\nrun: brem_builtin_table --write "
                  << argv[2] << "\n";
        break;
      }
      line++;
    }
    return 1;
  }
  // Everything before the begin marker and after the end of the range stays as it was. The new
  // table brings its own markers, so the next run finds it again.
  guide.replace(begin, end - begin, table);
  // Opening the file this way empties it, so the whole guide has to be in memory by now. All
  // checks that can refuse the job come earlier for the same reason. If the file cannot be opened
  // for writing, the stream is in a failed state and the status is 1.
  std::ofstream out(argv[2], std::ios::binary);
  out << guide;
  return out ? 0 : 1;
}
