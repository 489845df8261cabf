"""tallyworks against the tools: what load reads is what unpacklist sees, what save writes is
what the tools write, and a matrix goes through gridrecip and back.

Needs PYTHONPATH at the built module and TALLY_BIN at the tools (ctest sets both)."""
import os
import subprocess
import tempfile
import unittest
import warnings

import numpy as np

import tallyworks

BIN = os.environ.get("TALLY_BIN", "build/bin")


def run(tool, *args, stdin=None):
    return subprocess.run([os.path.join(BIN, tool), *args], input=stdin, capture_output=True, check=False)


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.shape == b.shape and a.dtype == b.dtype and a.tobytes() == b.tobytes()


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def file(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def bytes_of(self, path):
        with open(path, "rb") as f:
            return f.read()


class Load(Files):
    # Files whose every word is a number: load's entries are unpacklist's words, read as numbers.
    CASES = [
        ("real vector", "!<Type> Real, Vector </Type>\n! a note\n0 1.5\n1\t-2e-3\n2, 1e300\n", None),
        ("comments across lines", "<Type>R V</Type>\n0 1 /* a\nlong note */\n1 -0\n", None),
        ("complex in parentheses", "!<Type> Complex Vector </Type>\n(0.5, -1.25)\n(3,4)\n-0 inf\n", None),
        ("real matrix", "!<Type> Real, Matrix[2,3] </Type>\n0 0 1\n0 1 2\n0 2 3\n1 0 4\n1 1 5\n1 2 6\n", (2, 3)),
        ("complex matrix", "!<Type> Complex Matrix[2,2] </Type>\n1 2\n3 4\n5 6\n7 0x1p-3\n", (2, 2)),
    ]

    def test_against_unpacklist(self):
        for name, text, shape in self.CASES:
            with self.subTest(name):
                path = self.file("in", text)
                done = run("unpacklist", path, path + ".nums")
                self.assertEqual(done.returncode, 0, done.stdout)
                with open(path + ".nums") as f:
                    words = [line.split("\t") for line in f.read().splitlines()]
                with warnings.catch_warnings():
                    warnings.simplefilter("error")
                    got = tallyworks.load(path)
                if "Complex" in text:
                    want = np.array([complex(float.fromhex(re) if re.startswith("0x") else float(re),
                                             float.fromhex(im) if im.startswith("0x") else float(im))
                                     for re, im in words])
                else:
                    want = np.array([float(w[0]) for w in words])
                if shape:
                    want = want.reshape(shape)
                self.assertTrue(same_bits(got, want), f"{got!r} != {want!r}")

    def test_the_tools_rules_and_messages(self):
        # A word that fails keeps the value before (0 on the first line) and comes as a warning.
        path = self.file("bad.cpx", "!<Type> Complex Vector </Type>\nx 1\n2 3\n4 y\n")
        with warnings.catch_warnings(record=True) as said:
            warnings.simplefilter("always")
            got = tallyworks.load(path)
        self.assertTrue(same_bits(got, np.array([0 + 1j, 2 + 3j, 4 + 3j])))
        self.assertEqual([str(w.message) for w in said],
                         ["ERROR tallyworks: Reading real 'x' on line 1.",
                          "ERROR tallyworks: Reading imaginary 'y' on line 3."])
        self.assertTrue(all(issubclass(w.category, tallyworks.DataWarning) for w in said))
        # A file without a header is a real vector, with the reader's warning.
        path = self.file("plain", "0 5\n1 6\n")
        with warnings.catch_warnings(record=True) as said:
            warnings.simplefilter("always")
            got = tallyworks.load(path)
        self.assertTrue(same_bits(got, np.array([5.0, 6.0])))
        self.assertEqual([str(w.message) for w in said],
                         [f"WARNING: File Type Tag not found as first tag. Unknown file type '{path}'.\n"
                          "Guesing type is Real Vector."])
        # A matrix takes rows x cols entries: missing ones are 0, lines beyond are not read.
        path = self.file("m", "<Type>R M[2,2]</Type>\n0 0 1\n0 1 2\n1 0 3\n")
        self.assertTrue(same_bits(tallyworks.load(path), np.array([[1.0, 2.0], [3.0, 0.0]])))

    def test_fatal_errors_raise_and_the_process_goes_on(self):
        cases = [
            (os.path.join(self.dir.name, "none"),
             f"ERROR tallyworks: Can't open input file '{os.path.join(self.dir.name, 'none')}'."),
            (self.file("m1", "<Type>R M[x,2]</Type>\n"), "ERROR: Bad Matrix First Dimension 'x'\n."),
            (self.file("m2", "<Type>C M[-3,2]</Type>\n"), "ERROR tallyworks: Matrix dimensions -3 x 2 are out of range."),
        ]
        for path, message in cases:
            with self.subTest(message):
                with self.assertRaises(tallyworks.Error) as caught:
                    tallyworks.load(path)
                self.assertEqual(str(caught.exception), message)
        self.assertEqual(tallyworks.load(self.file("v", "<Type>R V</Type>\n0 1\n")).tolist(), [1.0])


class Save(Files):
    # What a tool wrote, loaded and saved again, is the same bytes: save writes as the tools write.
    def test_the_tools_bytes(self):
        values = "1.5 -0 2.2250738585072014e-308 4.9e-324 1e300 -1.7976931348623157e308 inf -inf nan 123456789"
        real = self.file("c.cpx", "!<Type> Complex Vector </Type>\n" + "".join(f"{v} 0\n" for v in values.split()))
        square = self.file("sq.mat", "!<Type> Real, Matrix[2,2] </Type>\n0 0 3\n0 1 1\n1 0 -1\n1 1 7\n")
        csquare = self.file("sq.cmat", "!<Type> Complex Matrix[2,2] </Type>\n2 1\n0 -1e-9\n1e-300 0\n0 4\n")
        runs = [
            ("inphase", [real, real + ".re"], real + ".re"),
            ("gridrecip", [square, square + ".inv"], square + ".inv"),
            ("gridrecip", [csquare, csquare + ".inv"], csquare + ".inv"),
            ("gridslice", [csquare + ".inv", csquare + ".row", "-row", "2"], csquare + ".row"),
        ]
        for tool, args, written in runs:
            with self.subTest(written):
                done = run(tool, *args)
                self.assertEqual(done.returncode, 0, done.stdout)
                again = written + ".again"
                tallyworks.save(again, tallyworks.load(written))
                self.assertEqual(self.bytes_of(again), self.bytes_of(written))

    def test_shapes_and_types(self):
        path = os.path.join(self.dir.name, "out")
        tallyworks.save(path, np.array([[1, 2, 3]], dtype=np.int32))
        self.assertEqual(self.bytes_of(path), b"!<Type> Real, Matrix[1,3] </Type>\n"
                         b"0 0\t1.000000e+00\n0 1\t2.000000e+00\n0 2\t3.000000e+00\n")
        tallyworks.save(path, np.array([1j], dtype=np.complex64))
        self.assertEqual(self.bytes_of(path), b"!<Type> Complex Vector </Type>\n0.000000e+00\t1.000000e+00\n")
        # A column-major matrix is written row by row all the same.
        tallyworks.save(path, np.asfortranarray([[1.0, 2.0], [3.0, 4.0]]))
        self.assertTrue(same_bits(tallyworks.load(path), np.array([[1.0, 2.0], [3.0, 4.0]])))
        for bad in (np.float64(1.0), np.zeros((2, 2, 2))):
            with self.assertRaises(ValueError):
                tallyworks.save(path, bad)
        with self.assertRaises(tallyworks.Error):
            tallyworks.save(os.path.join(self.dir.name, "no", "such", "dir"), np.zeros(2))


class RoundTrip(Files):
    def test_through_gridrecip(self):
        rng = np.random.default_rng(27)
        for kind in ("real", "complex"):
            with self.subTest(kind):
                a = rng.standard_normal((6, 6)) + 6 * np.eye(6)
                if kind == "complex":
                    a = a + 1j * rng.standard_normal((6, 6))
                path = os.path.join(self.dir.name, "a." + kind)
                tallyworks.save(path, a)
                done = run("gridrecip", path, path + ".inv")
                self.assertEqual(done.returncode, 0, done.stdout)
                inverse = tallyworks.load(path + ".inv")
                self.assertEqual(inverse.dtype, a.dtype)
                # Seven digits written each way.
                np.testing.assert_allclose(a @ inverse, np.eye(6), atol=1e-5)


if __name__ == "__main__":
    unittest.main(verbosity=2)
