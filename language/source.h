// source.h - the lexical layer of program texts: reading a program file,
// validating brackets and call-list commas, normalising whitespace, the
// bracket matcher and the top-level searches that texts are cut on.
//
// Whitespace is exactly space and newline. Brackets: "()" groups and call
// lists, "[]" bracket texts (opaque: only '[' and ']' nest inside), "{}"
// wing lists. Every text that reaches normalize_source, match_bracket,
// find_top_level and the splitting operations has passed check_brackets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "runtime/byte_string.h"
#include "runtime/report.h"

// Ascending positions in one text; taken off from either end.
struct PositionList {
  std::vector<int64_t> positions; // ascending
  size_t head = 0;                // positions[head..] are still present
};

// The longest program text: positions past it could not be reported.
constexpr int64_t SOURCE_TEXT_LIMIT = int64_t(1) << 30;

// Reads the whole stream into a byte string (NULs included), in chunks of
// at most 4095 bytes. Sets *failed when a read error stopped it (reading a
// directory stream is one) or when the stream holds more than limit bytes
// (0 <= limit <= SOURCE_TEXT_LIMIT); leaves *failed alone otherwise. A
// longer stream is read no further than limit bytes and one more (a
// regular file whose size says it is longer is not read at all), and a
// failed read answers the empty text. The stream is not closed.
ByteString read_source_stream(FILE *f, bool *failed, int64_t limit = SOURCE_TEXT_LIMIT);
// Reads the named file whole; failing to open, read or close it is fatal
// (a text cut short by a read error is never returned).
ByteString read_source_file(const char *path);

// True when the raw text passes; else fills the report ("match" or
// "comma") and *position, and returns false. A group holding a comma at its
// own top level passes only when it is a call list: its "(" follows a byte
// that is none of the infix characters, "(", "{", "}" and the unary
// characters ~ ! " $ `, and is not the first byte of the text.
bool check_brackets(ByteString text, ErrorReport &report, int64_t *position);

ByteString normalize_source(ByteString text);
// The normalised text cut for a report field, every bracket it leaves open
// closed (abbreviate_balanced, runtime/message_text.h). Contract: the text's
// brackets balance (its bracket check has passed).
ByteString abbreviate_source(ByteString text);

// Position of the partner of the bracket at x (0 <= x < length), or x when
// no bracket. Without partner: length for an opener, -1 for a closer.
int64_t match_bracket(const ByteString &text, int64_t x);

// Every top-level position whose byte is in the NUL-terminated set.
PositionList find_top_level(const ByteString &text, const char *set);
void free_position_list(PositionList &list);
bool position_list_empty(const PositionList &list);
// The piece after the lowest position, which is removed.
ByteString pop_tail_segment(PositionList &list, const ByteString &text);
// The piece before the highest position, which is removed.
ByteString pop_head_segment(PositionList &list, const ByteString &text);

// First top-level position >= start whose byte is in set, or -1.
int64_t find_first_top_level(int64_t start, const ByteString &text,
                             const ByteString &set);

bool is_infix_char(uint8_t c);
const char *bracket_word(uint8_t c);
