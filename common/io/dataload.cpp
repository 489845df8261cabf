#include <climits>
#include <cstdio>
#include <new>

#include "io/dataline.h"
#include "datafile.h"
#include "base/fatal.h"
#include "base/messages.h"
#include "numio.h"

// As in the tools, a matrix has more than one column; anything else is a vector, an entry for
// every data line.
static bool is_matrix(const TypedFile *in) { return in->cols > 1; }

// The entries of in, read as the tools read them: a failed word keeps the value before it.
template <class Entry, class ReadOne>
static void read_entries(TypedFile *in, std::vector<Entry> *entries, ReadOne read_one)
{
    LineReader r;
    reader_init(&r, in->fp, COUNT_DATA_LINES);
    Entry value{};
    if (!is_matrix(in)) {
        while (next_data_line(&r)) {
            read_one(&r, &value);
            entries->push_back(value);
        }
        return;
    }
    // Lines beyond rows x cols are not read; entries no line supplies stay 0.
    size_t count = static_cast<size_t>(in->rows) * static_cast<size_t>(in->cols);
    entries->assign(count, Entry{});
    for (size_t k = 0; k < count && next_data_line(&r); k++) {
        read_one(&r, &value);
        (*entries)[k] = value;
    }
}

int read_data_file(const char *path, const char *tool, DataContents *data)
{
    long errors_before = data_errors_count();
    TypedFile *in = file_open_read(path);
    if (!in->fp) {
        file_close(in);
        fatal("ERROR %s: Can't open input file '%s'.", tool, path);
    }
    data->dtype = in->dtype;
    data->rows = in->rows;
    data->cols = in->cols;
    data->real.clear();
    data->complex.clear();
    if (is_matrix(in) && (in->rows < 0 || (in->rows > 0 && in->cols > INT_MAX / in->rows))) {
        file_close(in);
        fatal("ERROR %s: Matrix dimensions %d x %d are out of range.", tool, data->rows, data->cols);
    }
    int index_words = is_matrix(in) ? 2 : 1;
    try {
        if (in->dtype == 'C')
            read_entries(in, &data->complex, [tool](LineReader *r, ComplexNum *z) {
                read_complex_entry(r, tool, &z->re, &z->im);
            });
        else
            read_entries(in, &data->real, [tool, index_words](LineReader *r, double *v) {
                read_real_entry(r, tool, index_words, nullptr, v);
            });
    } catch (const std::bad_alloc &) {
        file_close(in);
        fatal("ERROR %s: No memory.", tool);
    }
    if (file_close(in) != 0)
        fatal("ERROR %s: Can't read input file '%s'.", tool, path);
    return data_errors_count() > errors_before ? 2 : 0;
}

int write_data_file(const char *path, const char *tool, const DataContents &data)
{
    TypedFile *out = file_open_write(path, data.dtype, data.rows, data.cols);
    if (!out->fp) {
        file_close(out);
        fatal("ERROR %s: Can't open output file '%s'.", tool, path);
    }
    if (data.dtype == 'C') {
        for (const ComplexNum &z : data.complex)
            out_printf(out->fp, "%e\t%e\n", z.re, z.im);
    } else {
        int k = 0;
        for (double v : data.real)
            write_real_entry(out, k++, v);
    }
    if (file_close(out) != 0)
        fatal("ERROR %s: Can't write output file '%s'.", tool, path);
    return 0;
}
