// post.cpp - byte texts.
#include "kinds/post.h"

#include <cstring>

// Packs raw bytes into an atom behind a base-64 length header, and reads, compares, splits or
// rewraps such atoms. The kind check looks only at the opening parenthesis; the length and the
// data position each come from a scan of the header up to its closing parenthesis. Since post_data
// points inside the atom, the consuming functions finish reading through it before they release
// their argument. Halves and rewrapped texts are built as new atoms.
void require_post(const Node *v) {
  brem_assert(v != nullptr);
  brem_assert(is_atom(v) && atom_chars(v)[0] == '(');
}

// Stops at the first closing parenthesis, so one inside the data is not reached. For the empty
// post the result is 1, which puts the data offset at 2.
int64_t post_header_end_of(const Node *v) {
  require_post(v);
  const uint8_t *t = atom_chars(v);
  int64_t k = 1;
  while (t[k] != ')') {
    brem_assert(t[k] != 0);
    k++;
  }
  return k;
}

int64_t post_length_of(const Node *v) {
  require_post(v);
  const uint8_t *t = atom_chars(v);
  int64_t n = 0;
  // Most significant digit first: digit values 1 and 36 give 1 * 64 + 36 = 100. An empty header
  // leaves n at 0.
  for (int64_t k = 1; t[k] != ')'; k++) n = n * 64 + digit_value(t[k]);
  return n;
}

int64_t post_length(Value v) {
  int64_t n = post_length_of(v);
  release_value(v);
  return n;
}

int64_t post_header_end(Value v) {
  int64_t k = post_header_end_of(v);
  release_value(v);
  return k;
}

int64_t post_data_offset(Value v) { return post_header_end(v) + 1; }

uint8_t *post_data(const Value &v) {
  return atom_chars(v) + post_header_end_of(v) + 1;
}

ByteString post_bytes(Value v) {
  int64_t n = post_length_of(v);
  ByteString b = make_bytes_from(post_data(v), n);
  release_value(v);
  return b;
}

Value make_post(ByteString bytes) {
  char digits[16];
  int nd = 0;
  // Digits come out lowest first and are reversed into head below. Length 0 yields none, which
  // gives the empty header.
  for (uint64_t n = (uint64_t)bytes->length; n; n /= 64)
    digits[nd++] = DIGIT_ALPHABET[n % 64];
  ByteString head = make_bytes_of_length(nd + 2);
  head->data[0] = '(';
  for (int i = 0; i < nd; i++) head->data[1 + i] = (uint8_t)digits[nd - 1 - i];
  head->data[nd + 1] = ')';
  ByteString text = concat_bytes(head, bytes);
  release_bytes(head);
  return atom_of_bytes(text);
}

bool post_is_single(Value v) { return post_length(v) == 1; }

int post_byte_at(int64_t i, Value v) {
  int64_t n = post_length_of(v);
  // With n = 5, i = -1 becomes 4. An empty post has no valid index.
  if (i < 0) i += n;
  brem_assert(i >= 0 && i < n);
  int b = post_data(v)[i];
  release_value(v);
  return b;
}

// Unsigned byte order over the common length; on a tie the shorter post, a prefix of the other,
// comes first.
static int post_order(const Value &a, const Value &b) {
  int64_t na = post_length_of(a), nb = post_length_of(b);
  int64_t n = na < nb ? na : nb;
  int c = n ? memcmp(post_data(a), post_data(b), (size_t)n) : 0;
  if (c) return c;
  return na < nb ? -1 : na > nb ? 1 : 0;
}

bool post_less(Value a, Value b) {
  bool r = post_order(a, b) < 0;
  release_value(a);
  release_value(b);
  return r;
}

bool post_greater_equal(Value a, Value b) {
  bool r = post_order(a, b) >= 0;
  release_value(a);
  release_value(b);
  return r;
}

Value post_to_zits(Value v) {
  int64_t n = post_length_of(v);
  const uint8_t *d = post_data(v);
  int64_t depth = 0;
  bool ok = true;
  for (int64_t i = 0; i < n && ok; i++) {
    // A negative depth means a bracket closed before it opened, so a later opening one must not
    // rebalance it.
    if (depth < 0 || d[i] == '\n') ok = false;
    else if (d[i] == '[') depth++;
    else if (d[i] == ']') depth--;
  }
  // Also catches a surplus closing bracket in the last byte, which the loop has no further pass to
  // see.
  if (depth != 0) ok = false;
  Value r;
  if (ok) {
    ByteString t = make_bytes_of_length(n + 2);
    t->data[0] = '[';
    if (n) memcpy(t->data + 1, d, (size_t)n);
    t->data[n + 1] = ']';
    r = atom_of_bytes(t);
  } else {
    r = make_atom_value("Z");
  }
  release_value(v);
  return r;
}

// Largest power of two strictly below n (n >= 2).
static int64_t split_size(int64_t n) {
  brem_assert(n >= 2);
  int64_t m = 1;
  while (m * 2 < n) m *= 2;
  // n = 5 gives 4, and n = 8 gives 4, not 8.
  return m;
}

Value post_left(Value v) {
  int64_t n = post_length_of(v);
  int64_t m = split_size(n);
  Value r = make_post(make_bytes_from(post_data(v), m));
  release_value(v);
  return r;
}

Value post_right(Value v) {
  int64_t n = post_length_of(v);
  int64_t m = split_size(n);
  // Counts m back from the end, so the halves overlap unless n is a power of two: for n = 5, left
  // takes bytes 0 to 3 and right bytes 1 to 4.
  Value r = make_post(make_bytes_from(post_data(v) + (n - m), m));
  release_value(v);
  return r;
}

Value post_byte_tree(Value v) {
  brem_assert(post_length_of(v) == 1);
  int byte = post_data(v)[0];
  release_value(v);
  Value bit[8];
  // Lowest bit first: byte 65 sets only bit[0] and bit[6] to I.
  for (int k = 0; k < 8; k++) bit[k] = make_atom_value((byte >> k) & 1 ? "I" : "H");
  auto pair = [](const char *head, Value a, Value b) {
    return make_application(make_application(make_atom_value(head), a), b);
  };
  Value low = pair("J", pair("J", bit[0], bit[1]), pair("J", bit[2], bit[3]));
  Value high = pair("J", pair("J", bit[4], bit[5]), pair("J", bit[6], bit[7]));
  return pair("V", low, high);
}
