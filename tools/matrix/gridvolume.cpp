#include <cstdio>
#include <cstdlib>

#include "linalg/cmatrix.h"
#include "linalg/elimination.h"
#include "frame/frame.h"
#include "numio.h"

static const char kUsage[] =
    "gridvolume input";
// The digits after the point, as "%e" gives them.
static const int kDeterminantDigits = 6;
static const char kHelp[] =
    "Prints the determinant of a square matrix.\n"
    "Reads a square matrix data file; prints \"Determinant = ...\" on standard output.\n";

int main(int argc, char **argv)
{
    Frame f;
    frame_walk(&f, {"gridvolume", kOneInput, kNoOutputSlot, kUsage, kHelp}, argc, argv);
    TypedFile *in = f.input[0];
    if (!in->fp)
        fatal("ERROR gridvolume: Can't open input file '%s'.", f.input_name[0]);
    if (in->cols < 2)
        fatal("ERROR gridvolume: Input file is not a matrix.");
    if (in->cols != in->rows)
        fatal("ERROR gridvolume: Non square matrix dimensions (%d, %d)", in->rows, in->cols);
    frame_check_shape(&f, in->rows, in->cols);

    // The entries go straight into the rows the elimination works on: the matrix is held once.
    double *work = load_crows(f.tool, in, 0);
    std::fclose(in->fp);
    in->fp = nullptr;
    // A real matrix prints only the real part, which a real elimination gives at less cost. The
    // digits are "%e"'s; the exponent is as large as the determinant's.
    char re[kWideTextSize], im[kWideTextSize];
    int after_point = number_digits() ? number_digits() - 1 : kDeterminantDigits;
    if (in->dtype == 'R') {
        wide_e_text(wide_real_determinant(f.tool, work, in->rows), after_point, re);
        std::free(work);
        std::printf("\nDeterminant = %s\n\n", re);
    } else {
        WideComplex d = wide_determinant(f.tool, work, in->rows);
        std::free(work);
        wide_e_text(d.re, after_point, re);
        wide_e_text(d.im, after_point, im);
        std::printf("\nDeterminant = (%s, %s)\n\n", re, im);
    }
    return frame_finish(&f, nullptr);
}
