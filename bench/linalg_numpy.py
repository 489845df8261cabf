# The gridrecip and gridvolume jobs in numpy, text file to text file, for bench/linalg.sh and
# bench/run: read the data lines, invert (writing the same lines as gridrecip) or print the
# determinant.
#   python3 linalg_numpy.py inv|det r|c in [out]
#   python3 linalg_numpy.py blas                   names the BLAS and the kernel it runs
#   python3 linalg_numpy.py time inv|det r|c in runs   median seconds of the computation alone
#   python3 linalg_numpy.py check r|c a.inv b.inv      largest difference of two inverses, relative
#                                                      to the largest entry; fails above 1e-5
import sys
import numpy as np


def blas():
    try:
        import threadpoolctl
        for info in threadpoolctl.threadpool_info():
            if info.get("user_api") == "blas":
                return "%s %s, kernel %s, %s thread(s)" % (info["internal_api"], info["version"],
                                                          info.get("architecture"), info["num_threads"])
    except ImportError:
        pass
    # Without threadpoolctl: ask the OpenBLAS that numpy loaded.
    import ctypes
    with open("/proc/self/maps") as maps:
        libs = sorted({line.split()[-1] for line in maps if "openblas" in line.lower() and ".so" in line})
    for lib in libs:
        try:
            so = ctypes.CDLL(lib)
            so.openblas_get_config.restype = ctypes.c_char_p
            so.openblas_get_corename.restype = ctypes.c_char_p
            return "%s, kernel %s, %d thread(s) (%s)" % (
                so.openblas_get_config().decode(), so.openblas_get_corename().decode(),
                so.openblas_get_num_threads(), lib)
        except (OSError, AttributeError):
            continue
    return "BLAS not identified"


def load(kind, src):
    if kind == "r":
        a = np.loadtxt(src, skiprows=1, usecols=2)
    else:
        v = np.loadtxt(src, skiprows=1)
        a = v[:, 0] + 1j * v[:, 1]
    n = int(round(len(a) ** 0.5))
    return a.reshape(n, n)


job = sys.argv[1]
if job == "blas":
    np.linalg.inv(np.eye(2))
    print(blas())
    sys.exit(0)
if job == "time":
    import time
    a = load(sys.argv[3], sys.argv[4])
    op = np.linalg.inv if sys.argv[2] == "inv" else np.linalg.det
    op(a)
    times = []
    for _ in range(int(sys.argv[5])):
        s = time.perf_counter()
        op(a)
        times.append(time.perf_counter() - s)
    print("%.4f" % sorted(times)[len(times) // 2])
    sys.exit(0)
if job == "check":
    x, y = load(sys.argv[2], sys.argv[3]), load(sys.argv[2], sys.argv[4])
    worst = np.max(np.abs(x - y)) / np.max(np.abs(y))
    print("%.1e" % worst)
    sys.exit(0 if worst < 1e-5 else 1)
kind, src = sys.argv[2], sys.argv[3]
a = load(kind, src)
n = a.shape[0]
if job == "inv":
    x = np.linalg.inv(a)
    if kind == "r":
        i, j = np.divmod(np.arange(n * n), n)
        np.savetxt(sys.argv[4], np.column_stack((i, j, x.ravel())), fmt="%d %d\t%e",
                   header="!<Type> Real, Matrix[%d,%d] </Type>" % (n, n), comments="")
    else:
        x = x.ravel()
        np.savetxt(sys.argv[4], np.column_stack((x.real, x.imag)), fmt="%e\t%e",
                   header="!<Type> Complex Matrix[%d,%d] </Type>" % (n, n), comments="")
else:
    d = np.linalg.det(a)
    print("\nDeterminant = %e\n" % d.real if kind == "r" else "\nDeterminant = (%e, %e)\n" % (d.real, d.imag))
