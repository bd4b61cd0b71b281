#!/usr/bin/env python3
"""Writes the oracle tables for the number unit tests, computed with
Python's own integers.

    python3 gen_number_tables.py      (in this directory)

Tables (one case per line, fields separated by single spaces):
  hint_ops.txt  op a b result    op: plus dash mult over cent power less
                                 negate (b is "-"); texts are hint texts,
                                 "Z" for a zero divisor, K/H for less
  codec.txt     op text result   op: bits (text -> R in hex), text
                                 (R hex -> text), rest (text -> text of
                                 its bits without d0, or K), numb (hint
                                 text -> numb text), read (hint text ->
                                 signed 64-bit decimal), count (bit count)
The seed is fixed, so the tables are reproducible.
"""
import random
import sys

sys.set_int_max_str_digits(0)

random.seed(20261219)

LIMB = 10 ** 18


def hint_text(n):
    if n == 0:
        return "0"
    return str(n) if n > 0 else "0" + str(-n)


def hint_bits(n):
    """R of the integer n: 3, 4n + 3 or 4|n| + 1."""
    if n == 0:
        return 3
    return 4 * n + 3 if n > 0 else 4 * (-n) + 1


def text_of_bits(r):
    """The canonical text of R (at least one data bit)."""
    n = r.bit_length() - 1
    assert n >= 1
    if r & 1:
        if n == 1:
            return "0"
        v = r >> 2
        return ("" if r & 2 else "0") + str(v)
    i = (r & -r).bit_length() - 1
    z = i - 1
    if i == n:
        return "00" + "0" * z
    return "00" + "0" * z + str(r >> (i + 1))


def bits_of_text(t):
    """R of a canonical text, by the written rules."""
    if t == "0":
        return 3
    if t == "00":
        return 2
    if t.startswith("00"):
        rest = t[2:]
        z = len(rest) - len(rest.lstrip("0"))
        d = rest[z:]
        r = 1 << (z + 1)
        if d:
            r += int(d) << (z + 2)
        return r
    if t.startswith("0"):
        return 4 * int(t[1:]) + 1
    return 4 * int(t) + 3


def numb_of_int(n):
    """The numb R of the integer n: the sign at bit 1, magnitude bit k at
    bit 2k + 2 (the DyadicBits term 2^k at bit 2k + 1, shifted up one)."""
    if n == 0:
        return 2
    m = abs(n)
    r = 2 if n > 0 else 0
    k = 0
    while m:
        if m & 1:
            r |= 1 << (2 * k + 2)
        m >>= 1
        k += 1
    return r


def signed64(n):
    n %= 1 << 64
    return n - (1 << 64) if n >= 1 << 63 else n


def random_int(digits):
    if digits <= 0:
        return 0
    v = random.randrange(10 ** (digits - 1), 10 ** digits)
    return v if random.random() < 0.5 else -v


def patterned(digits):
    """Runs of nines and powers of ten and two, which hit carry and
    quotient-estimate corner cases."""
    kind = random.randrange(5)
    if kind == 0:
        v = 10 ** digits - 1
    elif kind == 1:
        v = 10 ** digits + random.choice([-1, 1, 0])
    elif kind == 2:
        v = (1 << int(digits * 3.3219)) + random.choice([-1, 1, 0])
    elif kind == 3:
        v = int("".join(random.choice("09") for _ in range(digits)) or "0")
    else:
        limbs = max(1, digits // 18)
        v = (LIMB ** limbs) // 2 + random.randrange(-3, 4)
    return v if random.random() < 0.5 else -v


SPECIAL = [0, 1, 2, 3, 9, 10, 99, 100, LIMB - 1, LIMB, LIMB + 1,
           (1 << 62) - 1, 1 << 62, (1 << 63) - 1, 1 << 63, (1 << 63) + 1,
           (1 << 64) - 1, 1 << 64, (1 << 64) + 1, 10 ** 19, 10 ** 20 - 1,
           LIMB ** 2 - 1, LIMB ** 2, (1 << 128) - 1, 1 << 128]
SPECIAL = SPECIAL + [-x for x in SPECIAL if x]


def operand_pairs():
    pairs = []
    for a in SPECIAL:
        for b in random.sample(SPECIAL, 8):
            pairs.append((a, b))
    for _ in range(600):
        pairs.append((random_int(random.randint(1, 40)),
                      random_int(random.randint(1, 40))))
    for _ in range(80):
        pairs.append((random_int(random.randint(40, 300)),
                      random_int(random.randint(1, 300))))
    for _ in range(80):
        pairs.append((patterned(random.randint(1, 120)),
                      patterned(random.randint(1, 120))))
    # Karatsuba and the unbalanced product, Burnikel-Ziegler division.
    for _ in range(8):
        pairs.append((random_int(random.randint(600, 2000)),
                      random_int(random.randint(600, 2000))))
    for _ in range(4):
        pairs.append((random_int(random.randint(3000, 4000)),
                      random_int(random.randint(600, 1300))))
    for _ in range(4):
        pairs.append((patterned(random.randint(2500, 3500)),
                      patterned(random.randint(1100, 1500))))
    return pairs


def division_pairs():
    """Quotients with chosen digits: a = q b + r."""
    out = []
    for _ in range(40):
        bd = random.choice([20, 37, 40, 80, 200, 1100, 1300])
        qd = random.choice([1, 18, 19, 40, 300, 700, 1100])
        if bd > 1000 and qd > 700:
            qd = 40
        b = abs(patterned(bd)) or 7
        q = abs(random.choice([patterned(qd), random_int(qd)])) or 1
        r = random.randrange(b)
        a = q * b + r
        out.append((random.choice([a, -a]), random.choice([b, -b])))
    return out


def hint_lines():
    lines = []
    for a, b in operand_pairs():
        ta, tb = hint_text(a), hint_text(b)
        big = len(ta) + len(tb) > 1200
        lines.append(f"plus {ta} {tb} {hint_text(a + b)}")
        if not big:
            lines.append(f"dash {ta} {tb} {hint_text(a - b)}")
            lines.append(f"less {ta} {tb} {'K' if a < b else 'H'}")
            lines.append(f"negate {ta} - {hint_text(-a)}")
        lines.append(f"mult {ta} {tb} {hint_text(a * b)}")
        if b == 0:
            lines.append(f"over {ta} {tb} Z")
            lines.append(f"cent {ta} {tb} Z")
        else:
            lines.append(f"over {ta} {tb} {hint_text(a // b)}")
            lines.append(f"cent {ta} {tb} {hint_text(abs(a % b))}")
    for a, b in division_pairs():
        ta, tb = hint_text(a), hint_text(b)
        lines.append(f"over {ta} {tb} {hint_text(a // b)}")
        lines.append(f"cent {ta} {tb} {hint_text(abs(a % b))}")
    bases = [0, 1, -1, 2, -2, 3, 10, -10, 7, 99, (1 << 32) + 1, LIMB - 1,
             -(1 << 63), 123456789012345678901234567890]
    for a in bases:
        for e in [-5, -1, 0, 1, 2, 3, 5, 17, 63, 64, 100, 127, 128, 300]:
            if abs(a) > 10 ** 10 and e > 64:
                continue
            r = 0 if e < 0 else a ** e
            lines.append(f"power {hint_text(a)} {hint_text(e)} {hint_text(r)}")
    lines.append(f"power 2 5000 {hint_text(2 ** 5000)}")
    lines.append(f"power 03 2001 {hint_text((-3) ** 2001)}")
    lines.append(f"power 1 {hint_text(10 ** 40)} 1")
    lines.append(f"power 01 {hint_text(10 ** 40 + 1)} 01")
    lines.append(f"power 0 {hint_text(10 ** 40)} 0")
    return lines


def random_numb_bits(bits):
    """A random numb R with the given number of data bits (>= 1)."""
    r = 1 << bits
    for i in range(1, bits):
        if random.random() < 0.5:
            r |= 1 << i
    # Long runs of zeros after the sign make texts with many zeros.
    if random.random() < 0.2 and bits > 8:
        r &= ~((1 << (bits // 2)) - 1)
        r |= 1 << bits
    return r


def codec_lines():
    lines = []
    ints = SPECIAL + [random_int(random.randint(1, 60)) for _ in range(300)]
    ints += [random_int(random.randint(60, 900)) for _ in range(25)]
    ints += [random_int(random.randint(900, 3000)) for _ in range(5)]
    for n in ints:
        t = hint_text(n)
        r = hint_bits(n)
        assert bits_of_text(t) == r and text_of_bits(r) == t
        lines.append(f"bits {t} {r:x}")
        lines.append(f"text {r:x} {t}")
        rest = "K" if r < 4 else text_of_bits(r >> 1)
        lines.append(f"rest {t} {rest}")
        lines.append(f"numb {t} {text_of_bits(numb_of_int(n))}")
        lines.append(f"read {t} {signed64(n)}")
        lines.append(f"count {t} {r.bit_length() - 1}")
    numbs = [2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 42, 1 << 70, (1 << 70) + 2]
    numbs += [random_numb_bits(random.randint(1, 70)) for _ in range(300)]
    numbs += [random_numb_bits(random.randint(70, 3000)) for _ in range(25)]
    for r in numbs:
        assert r & 1 == 0
        t = text_of_bits(r)
        assert bits_of_text(t) == r, (t, r)
        lines.append(f"bits {t} {r:x}")
        lines.append(f"text {r:x} {t}")
        rest = "K" if r < 4 else text_of_bits(r >> 1)
        lines.append(f"rest {t} {rest}")
    return lines


def main():
    with open("hint_ops.txt", "w") as f:
        f.write("\n".join(hint_lines()) + "\n")
    with open("codec.txt", "w") as f:
        f.write("\n".join(codec_lines()) + "\n")


if __name__ == "__main__":
    main()
