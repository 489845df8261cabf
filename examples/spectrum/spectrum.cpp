// spectrum IN OUT: reads a complex vector data file, transforms it forward with FFT and writes
// the spectrum (divided by the length) as a complex vector data file.
#include <cstdio>
#include <vector>

#include <tallyworks/datafile.h>
#include <tallyworks/fft.h>
#include <tallyworks/numio.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::printf("usage: spectrum IN OUT\n");
        return 1;
    }
    TypedFile *in = file_open_read(argv[1]);
    if (!in->fp || in->dtype != 'C') {
        std::printf("spectrum: '%s' is no complex data file.\n", argv[1]);
        return 1;
    }
    std::vector<ComplexNum> x;
    char line[kLineSize], delims[kLineSize], word[kLineSize];
    // The loop tests end after the body has run, so the text from the call that returned non-zero
    // is still parsed and a last line without a line break is not lost.
    for (bool end = false; !end;) {
        end = Read_Line(in->fp, line, kLineSize) != 0;
        Next_Word(line, delims, word, kDataDelims);
        if (word[0] == '\0' || word[0] == '!')
            continue;
        // Both parts start at zero, so a part for which scan_double stores nothing enters the
        // transform as 0.
        ComplexNum z = {0, 0};
        scan_double(word, &z.re);
        Next_Word(line, delims, word, kDataDelims);
        scan_double(word, &z.im);
        x.push_back(z);
    }
    std::fclose(in->fp);

    int n = static_cast<int>(x.size());
    std::vector<ComplexNum> y(x.size());
    std::vector<double> t1(x.size()), t2(x.size());
    FFT(x.data(), y.data(), n, 1, t1.data(), t2.data());

    TypedFile *out = file_open_write(argv[2], 'C', n, 1);
    if (!out->fp) {
        std::printf("spectrum: can't write '%s'.\n", argv[2]);
        return 1;
    }
    for (const ComplexNum &z : y)
        out_printf(out->fp, "%e\t%e\n", z.re, z.im);
    // Buffered output may reach the disk as late as fclose, so its result decides the exit status:
    // a disk that fills up at the end gives 1.
    return std::fclose(out->fp) == 0 ? 0 : 1;
}
