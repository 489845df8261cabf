#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "linalg/cmatrix.h"
#include "io/dataline.h"
#include "linalg/elimination.h"
#include "frame/frame.h"
#include "base/messages.h"
#include "numio.h"

static const char kUsage[] =
    "gridrecip input [output]";
static const char kHelp[] =
    "Writes the inverse of a square matrix.\n"
    "Reads a square matrix data file; writes its inverse, by default the input name\n"
    "cut at its last '.' plus \".inv\".\n";

int main(int argc, char **argv)
{
    Frame f;
    frame_walk(&f, {"gridrecip", kOneInput, kOutputSlot, kUsage, kHelp}, argc, argv);
    TypedFile *in = f.input[0];
    if (!in->fp)
        fatal("ERROR gridrecip: Can't open input file '%s'.", f.input_name[0]);
    if (in->cols < 2)
        fatal("ERROR gridrecip: Input file is not a matrix.");
    if (in->cols != in->rows)
        fatal("ERROR gridrecip: Non square matrix dimensions (%d, %d)", in->rows, in->cols);
    frame_check_shape(&f, in->rows, in->cols);
    TypedFile *out = frame_open_output(&f, ".inv", in->dtype, in->rows, in->cols);

    // The entries go straight into the left halves of the work rows; their right halves and the
    // block's pivot rows follow in the same storage, so the matrix and its inverse are held once.
    const int n = in->rows, width = padded_width(n), run = 2 * width;
    const long long half = static_cast<long long>(n) * run;
    // A row of the inverse that no work row supplies stays the matrix's own row. The matrix is
    // read again for that from where its entries begin; a stream that cannot go back (a pipe)
    // keeps a copy instead.
    const long start = std::ftell(in->fp);
    double *work = load_crows(f.tool, in, invert_extra_doubles(n));
    double *kept = nullptr;
    if (start < 0) {
        kept = static_cast<double *>(frame_alloc(&f, half, sizeof(double)));
        std::copy(work, work + half, kept);
    }
    const double **inverse_row = static_cast<const double **>(frame_alloc(&f, n, sizeof(double *)));
    if (in->dtype == 'R')
        invert_real_matrix(f.tool, work, n, inverse_row);
    else
        INVERT_CMATRIX(f.tool, work, n, inverse_row);
    if (std::find(inverse_row, inverse_row + n, nullptr) != inverse_row + n) {
        // The left halves are done with: they take the matrix again.
        if (kept) {
            std::copy(kept, kept + half, work);
        } else {
            std::fill(work, work + half, 0.0);
            if (std::fseek(in->fp, start, SEEK_SET) == 0)
                read_crows(in->fp, nullptr, in->dtype, work, n, width);
        }
    }
    std::free(kept);
    std::fclose(in->fp);
    in->fp = nullptr;
    for (int i = 0; i < n; i++) {
        const double *re = inverse_row[i] ? inverse_row[i] : work + static_cast<size_t>(i) * run;
        const double *im = re + width;
        for (int j = 0; j < n; j++) {
            if (in->dtype == 'R')
                write_real_entry(out, i * n + j, re[j]);
            else
                out_printf(out->fp, "%e\t%e\n", re[j], im[j]);
        }
    }
    std::free(inverse_row);
    std::free(work);
    return frame_finish(&f, out);
}
