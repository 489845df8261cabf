#!/usr/bin/env python3
"""gridvolume's determinants beyond the range of a double, against exact rational arithmetic.

Each matrix is written as the tool reads it; its determinant is worked out exactly from the
doubles the file holds (fractions), rounded to seven significant digits, and compared with the
tool's text, exponent and all. An elimination in doubles is off from the exact value by a few
units in the last place of a double, so a case passes when the tool's text is the correct
rounding of a value within kSlack of the exact one; products of powers of two are exact and
must match with no slack at all.
"""
import random
import subprocess
import sys
import tempfile
from fractions import Fraction
from pathlib import Path

kSlack = Fraction(1, 10**12)


def det(m):
    """The exact determinant of a square matrix of Fractions (complex: pairs), by Gaussian
    elimination over the rationals."""
    n = len(m)
    a = [row[:] for row in m]
    sign = 1
    d = (Fraction(1), Fraction(0))
    for k in range(n):
        p = next((i for i in range(k, n) if a[i][k] != (0, 0)), None)
        if p is None:
            return (Fraction(0), Fraction(0))
        if p != k:
            a[k], a[p] = a[p], a[k]
            sign = -sign
        pr, pi = a[k][k]
        d = (d[0] * pr - d[1] * pi, d[0] * pi + d[1] * pr)
        q = pr * pr + pi * pi
        for i in range(k + 1, n):
            fr, fi = a[i][k]
            if (fr, fi) == (0, 0):
                continue
            # f / pivot
            mr, mi = (fr * pr + fi * pi) / q, (fi * pr - fr * pi) / q
            for j in range(k, n):
                xr, xi = a[k][j]
                yr, yi = a[i][j]
                a[i][j] = (yr - (mr * xr - mi * xi), yi - (mr * xi + mi * xr))
    return (sign * d[0], sign * d[1])


def e_text(x):
    """printf's "%e" of the exact rational x, its exponent as large as it comes."""
    if x == 0:
        return "0.000000e+00"
    neg = x < 0
    x = abs(x)
    e = len(str(x.numerator)) - len(str(x.denominator))
    while x >= Fraction(10) ** (e + 1):
        e += 1
    while x < Fraction(10) ** e:
        e -= 1
    scaled = x / Fraction(10) ** (e - 6)
    digits = round(scaled)  # ties to even, as printf rounds
    if digits == 10**7:
        digits, e = 10**6, e + 1
    s = str(digits)
    return "%s%s.%se%s%02d" % ("-" if neg else "", s[0], s[1:], "-" if e < 0 else "+", abs(e))


def roundings(x, slack):
    return {e_text(x * (1 - slack)), e_text(x), e_text(x * (1 + slack))}


def write(path, m, complex_):
    n = len(m)
    lines = ["!<Type> %s Matrix[%d,%d] </Type>" % ("Complex" if complex_ else "Real,", n, n)]
    for i in range(n):
        for j in range(n):
            re, im = m[i][j]
            lines.append(("%r %r" % (re, im)) if complex_ else ("%d %d %r" % (i, j, re)))
    path.write_text("\n".join(lines) + "\n")


def random_matrix(rng, n, scale, complex_):
    return [[(rng.uniform(-5, 5) * scale, rng.uniform(-5, 5) * scale if complex_ else 0.0) for _ in range(n)]
            for _ in range(n)]


def diagonal(values, complex_=False):
    n = len(values)
    return [[(values[i] if i == j else (0.0, 0.0)) if complex_ else ((values[i] if i == j else 0.0), 0.0)
             for j in range(n)] for i in range(n)]


def upper(n, value):
    return [[(value * (1 + i + 2 * j) if j >= i else 0.0, 0.0) for j in range(n)] for i in range(n)]


def main():
    tool = sys.argv[1]
    rng = random.Random(13)
    # name, matrix, complex, slack
    cases = [
        ("real, about 1e-400", random_matrix(rng, 4, 1e-100, False), False, kSlack),
        ("real, about 1e+400", random_matrix(rng, 4, 1e100, False), False, kSlack),
        ("real, about 10^978", random_matrix(rng, 10, 10**97.2, False), False, kSlack),
        ("complex, about 1e-400", random_matrix(rng, 4, 1e-100, True), True, kSlack),
        ("complex, about 1e+400", random_matrix(rng, 4, 1e100, True), True, kSlack),
        ("complex, about 10^978", random_matrix(rng, 10, 10**97.2, True), True, kSlack),
        ("real, upper triangle of 1e200", upper(3, 1e200), False, kSlack),
        ("real, powers of two, exact", diagonal([2.0**300, -(2.0**400), 3 * 2.0**500]), False, 0),
        ("real, tiny powers of two, exact", diagonal([2.0**-300, 2.0**-400, -5 * 2.0**-500]), False, 0),
        ("real, among the subnormals", diagonal([2.0**-500, 2.0**-530 * (1 + 2.0**-40)]), False, kSlack),
        ("real, below the subnormals", diagonal([2.0**-500, 2.0**-530 * 3, -(2.0**-200)]), False, 0),
        ("complex, powers of two, exact",
         diagonal([(2.0**300, 2.0**299), (2.0**400, -(2.0**400)), (0.0, 2.0**500)], True), True, 0),
    ]
    failed = 0
    with tempfile.TemporaryDirectory() as d:
        for name, m, complex_, slack in cases:
            path = Path(d) / "m.mat"
            write(path, m, complex_)
            got = subprocess.run([tool, str(path)], capture_output=True, text=True)
            exact = det([[(Fraction(re), Fraction(im)) for re, im in row] for row in m])
            lead = "\nDeterminant = "
            text = got.stdout[len(lead):-2] if got.stdout.startswith(lead) and got.stdout.endswith("\n\n") else None
            if complex_ and text and text.startswith("(") and text.endswith(")"):
                parts = text[1:-1].split(", ")
                ok = (len(parts) == 2 and parts[0] in roundings(exact[0], slack)
                      and parts[1] in roundings(exact[1], slack))
                want = "(%s, %s)" % (e_text(exact[0]), e_text(exact[1]))
            else:
                ok = not complex_ and text in roundings(exact[0], slack)
                want = e_text(exact[0])
            ok = ok and got.returncode == 0
            print("%s %s: got %r (status %d), want %s" % ("ok  " if ok else "FAIL", name, text, got.returncode, want))
            failed += not ok
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
