#!/usr/bin/env python3
"""Writes the oracle tables for the binary-number and real unit tests,
computed with Python's fractions.Fraction and float.

    python3 gen_numb_tables.py      (in this directory)

Tables (one case per line, fields separated by single spaces):
  numb_ops.txt   op a b result
                 op: plus dash mult cent (numb texts; "Z" for a zero
                 divisor), less (K/H), wave, nonneg (K/H), units (K/H),
                 double (the 64-bit pattern of the truncated double, hex);
                 unary operations have "-" for b
  numb_real.txt  op a result
                 op: tonumb (double pattern hex -> numb text),
                 text (double pattern hex -> "%e" text), hint (hint text
                 -> pattern hex of the nearest double)
The texts are built from the values by the number-text rules (a numb is
"00", then the zeros before the first set bit of R = 2 N, then the
decimal R >> (i + 1)), independently of the interpreter. The seed is
fixed, so the tables are reproducible.
"""
from fractions import Fraction
import math
import random
import struct
import sys

sys.set_int_max_str_digits(0)

random.seed(20260704)

NAN_BITS = 0x7FF9000000000000


# ------------------------------------------------------------ number texts

def numb_bits(v):
    """R of the dyadic rational v: bit 0 the mark 0, R = 2 N."""
    v = Fraction(v)
    assert v.denominator & (v.denominator - 1) == 0
    n = 1 if v >= 0 else 0
    m = abs(v)
    k = m.denominator.bit_length() - 1  # m = num / 2^k
    num = m.numerator
    for i in range(num.bit_length()):
        if (num >> i) & 1:
            p = i - k
            n |= 1 << (2 * p + 1 if p >= 0 else -2 * p)
    return 2 * n


def numb_text(v):
    r = numb_bits(v)
    top = r.bit_length() - 1
    i = 1
    while not (r >> i) & 1:
        i += 1
    text = "00" + "0" * (i - 1)
    if i != top:
        text += str(r >> (i + 1))
    return text


def text_value(t):
    """The value of a numb text, read by the text rules."""
    assert t.startswith("00")
    rest = t[2:]
    z = len(rest) - len(rest.lstrip("0"))
    digits = rest[z:]
    r = 1 << (z + 1)
    if digits:
        r += int(digits) << (z + 2)
    n = r >> 1
    v = Fraction(0)
    for i in range(1, n.bit_length()):
        if (n >> i) & 1:
            v += Fraction(2) ** ((i - 1) // 2) if i % 2 else Fraction(1, 2 ** (i // 2))
    return v if n & 1 else -v


# ------------------------------------------------------------ doubles

def pattern(d):
    return struct.unpack("<Q", struct.pack("<d", d))[0]


def from_pattern(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def truncated_double_bits(v):
    """The numb v truncated toward zero to a double, or the NaN."""
    if v == 0:
        return pattern(0.0)
    m = abs(v)
    top = m.numerator.bit_length() - m.denominator.bit_length()
    if Fraction(2) ** top > m:
        top -= 1
    if top > 1023 or top < -1074:
        return NAN_BITS
    grain = top - 52 if top >= -1022 else -1074
    q = math.floor(m / Fraction(2) ** grain) * Fraction(2) ** grain
    d = float(q)  # exact: q fits the double grid
    assert Fraction(d) == q
    return pattern(-d if v < 0 else d)


def cent(a, b):
    return abs(a - b * math.floor(a / b))


# ------------------------------------------------------------ operands

def random_dyadic():
    kind = random.random()
    if kind < 0.08:
        return Fraction(0)
    sign = -1 if random.random() < 0.5 else 1
    if kind < 0.2:
        # Halves, quarters and small integers.
        return sign * Fraction(random.randint(1, 64), 2 ** random.randint(0, 3))
    if kind < 0.35:
        # Near the one-word boundary of R: 20 to 34 positions either side.
        bits = random.randint(1, 34)
        return sign * Fraction(random.getrandbits(bits) | 1, 2 ** random.randint(0, 34))
    if kind < 0.45:
        # Powers of two, large exponents of either sign.
        return sign * Fraction(2) ** random.randint(-1100, 1100)
    if kind < 0.55:
        # 64-bit integers and their neighbours.
        base = random.choice([2 ** 63, 2 ** 64, 2 ** 62, 2 ** 32, 2 ** 53])
        return sign * Fraction(base + random.randint(-3, 3))
    if kind < 0.8:
        bits = random.randint(1, 200)
        return sign * Fraction(random.getrandbits(bits) | 1, 2 ** random.randint(0, 200))
    if kind < 0.98:
        bits = random.randint(200, 800)
        return sign * Fraction(random.getrandbits(bits) | 1, 2 ** random.randint(0, 800))
    # Long operands for the Karatsuba and recursive-division roads.
    bits = random.randint(4000, 6000)
    return sign * Fraction(random.getrandbits(bits) | 1, 2 ** random.randint(0, 64))


def kh(b):
    return "K" if b else "H"


def write_ops(path):
    rows = []
    for _ in range(500):
        a, b = random_dyadic(), random_dyadic()
        ta, tb = numb_text(a), numb_text(b)
        assert text_value(ta) == a and text_value(tb) == b
        rows.append(f"plus {ta} {tb} {numb_text(a + b)}")
        rows.append(f"dash {ta} {tb} {numb_text(a - b)}")
        rows.append(f"mult {ta} {tb} {numb_text(a * b)}")
        rows.append(f"cent {ta} {tb} {'Z' if b == 0 else numb_text(cent(a, b))}")
        rows.append(f"less {ta} {tb} {kh(a < b)}")
        if random.random() < 0.1:
            rows.append(f"less {ta} {ta} {kh(False)}")
        rows.append(f"wave {ta} - {numb_text(-a)}")
        rows.append(f"nonneg {ta} - {kh(a >= 0)}")
        units = (abs(a).numerator // abs(a).denominator) & 1 if a != 0 else 0
        rows.append(f"units {ta} - {kh(units)}")
        rows.append(f"double {ta} - {truncated_double_bits(a):016x}")
    # Remainders whose quotient is huge: a large power of two by small b.
    for _ in range(40):
        a = Fraction(2) ** random.randint(1000, 8000) * random.choice([1, -1, 3, -5])
        b = Fraction(random.randint(1, 10 ** 6) * 2 + 1, 2 ** random.randint(0, 40))
        b *= random.choice([1, -1])
        rows.append(f"cent {numb_text(a)} {numb_text(b)} {numb_text(cent(a, b))}")
    # Long divisors with much longer dividends: the recursive division.
    for _ in range(6):
        b = Fraction(random.getrandbits(random.randint(4000, 6000)) | 1,
                     2 ** random.randint(0, 30)) * random.choice([1, -1])
        a = Fraction(random.getrandbits(random.randint(9000, 14000)) | 1,
                     2 ** random.randint(0, 30)) * random.choice([1, -1])
        rows.append(f"cent {numb_text(a)} {numb_text(b)} {numb_text(cent(a, b))}")
    with open(path, "w") as f:
        f.write("\n".join(rows) + "\n")


def random_double():
    kind = random.random()
    if kind < 0.05:
        return random.choice([0.0, -0.0, math.inf, -math.inf, math.nan])
    if kind < 0.2:
        # Subnormals.
        return from_pattern(random.getrandbits(52) | (random.getrandbits(1) << 63))
    if kind < 0.3:
        return random.choice([1.0, -1.0, 0.5, 3.0, 1.5, 2.0 ** 1023, 5e-324])
    if kind < 0.35:
        # NaN payloads.
        return from_pattern(0x7FF0000000000000 | random.getrandbits(52) | 1)
    return from_pattern(random.getrandbits(64))


def write_reals(path):
    rows = []
    for _ in range(700):
        d = random_double()
        b = pattern(d)
        if math.isnan(d) or math.isinf(d) or d == 0:
            numb = "00"
        else:
            numb = numb_text(Fraction(d))
        rows.append(f"tonumb {b:016x} {numb}")
        if not math.isnan(d) and not math.isinf(d):
            rows.append(f"text {b:016x} {'%e' % d}")
    for _ in range(400):
        bits = random.choice([10, 53, 54, 60, 64, 65, 100, 1000, 1030, 1100])
        n = random.getrandbits(bits) * random.choice([1, -1])
        if n == 0:
            text = "0"
        else:
            text = str(n) if n > 0 else "0" + str(-n)
        try:
            d = float(n)  # correctly rounded, ties to even
        except OverflowError:
            d = math.inf if n > 0 else -math.inf
        rows.append(f"hint {text} {pattern(d):016x}")
    with open(path, "w") as f:
        f.write("\n".join(rows) + "\n")


def check_worked_values():
    """The oracle agrees with the worked values it must reproduce."""
    table = {"00": 0, "001": 1, "000": -1, "002": Fraction(1, 2), "003": Fraction(3, 2),
             "004": 2, "005": 3, "0000": Fraction(-1, 2), "0001": Fraction(-3, 2),
             "0002": -3, "00000": -2, "0010": Fraction(3, 4)}
    for t, v in table.items():
        assert numb_text(v) == t, (t, numb_text(v))
        assert text_value(t) == v
    assert cent(Fraction(-7), Fraction(3)) == 2
    assert truncated_double_bits(Fraction(2) ** 1024) == NAN_BITS
    assert truncated_double_bits(1 + Fraction(1, 2 ** 53)) == pattern(1.0)


if __name__ == "__main__":
    check_worked_values()
    write_ops("numb_ops.txt")
    write_reals("numb_real.txt")
