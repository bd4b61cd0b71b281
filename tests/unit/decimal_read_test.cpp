// Reading decimal digits eight bytes at a time gives what reading them one
// at a time gives: the run of digits a text starts with, and the limbs of a
// digit string, where every byte that is no digit reads as 0. Lengths
// cross the word and limb edges, and each byte value is tried in every
// position of a word.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kinds/decimal.h"

namespace {

int64_t run_one_at_a_time(const uint8_t *p, int64_t n) {
  int64_t i = 0;
  while (i < n && p[i] >= '0' && p[i] <= '9') i++;
  return i;
}

Limbs limbs_one_at_a_time(const uint8_t *p, int64_t n) {
  Limbs r((size_t)((n + 17) / 18));
  int64_t end = n;
  for (auto &l : r) {
    int64_t start = end < 18 ? 0 : end - 18;
    l = 0;
    for (int64_t i = start; i < end; i++)
      l = l * 10 + (p[i] >= '0' && p[i] <= '9' ? (uint64_t)(p[i] - '0') : 0);
    end = start;
  }
  limbs_trim(r);
  return r;
}

TEST(DecimalRead, EveryByteInEveryPlace) {
  for (int n = 0; n <= 40; n++) {
    std::vector<uint8_t> t(n);
    for (int i = 0; i < n; i++) t[i] = (uint8_t)('0' + (i * 7 + 3) % 10);
    ASSERT_EQ(dec_digit_run(t.data(), n), n);
    ASSERT_EQ(dec_from_msd(t.data(), n), limbs_one_at_a_time(t.data(), n)) << n;
    for (int at = 0; at < n; at++) {
      for (int b = 0; b < 256; b++) {
        std::vector<uint8_t> u = t;
        u[at] = (uint8_t)b;
        EXPECT_EQ(dec_digit_run(u.data(), n), run_one_at_a_time(u.data(), n)) << n << " " << at << " " << b;
        EXPECT_EQ(dec_from_msd(u.data(), n), limbs_one_at_a_time(u.data(), n)) << n << " " << at << " " << b;
      }
    }
  }
}

TEST(DecimalRead, ExtremeLimbs) {
  const char *cases[] = {"999999999999999999", "1000000000000000000", "000000000000000000001",
                         "99999999999999999999999999999999999", "18446744073709551616"};
  for (const char *c : cases) {
    auto p = (const uint8_t *)c;
    int64_t n = (int64_t)strlen(c);
    EXPECT_EQ(dec_from_msd(p, n), limbs_one_at_a_time(p, n)) << c;
  }
}

} // namespace
