#ifndef TALLY_CMATRIX_H
#define TALLY_CMATRIX_H

#include "complexnum.h"
#include "datafile.h"

// Complex matrices as gridrecip and gridvolume hold them.
//
// The data file gives a matrix row by row, each entry at its position. The elimination works
// on the complex rows of kernels/rows.h (real parts, then imaginary parts, each run padded to a
// multiple of kRowLanes); the layout changes where values live, never a bit of them.

// The padded length of a run of n doubles.
int padded_width(int n);

// Complex rows as the elimination holds them: row i's real parts start at rows + i * 2 * width,
// its imaginary parts width doubles further on.
//
// Reads up to n * n entries of a matrix file from fp (just past its header) by position, row by
// row, straight into such rows: a real line gives (value, 0), a complex line (real, imaginary).
// Surplus data lines are neither placed nor reported; entries no line supplies keep what the rows
// held. Each unreadable word prints the tool's reading message; with a null tool nothing is
// printed. A large regular file is read in pieces on several threads, with the same entries and
// messages as one pass.
void read_crows(FILE *fp, const char *tool, char dtype, double *rows, int n, int width);

// Takes zeroed storage for the n x n entries of input `in` of the tool as rows of padded_width(n),
// with `extra` doubles after them (exits with "ERROR <tool>: No memory." when there is none),
// and reads the entries into the rows with read_crows. The input's stream stays open.
double *load_crows(const char *tool, TypedFile *in, long long extra);

#endif
