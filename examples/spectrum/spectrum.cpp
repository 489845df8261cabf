// spectrum IN OUT: reads a complex vector data file, transforms it forward with FFT and writes
// the spectrum (divided by the length) as a complex vector data file.
#include <cstdio>
#include <vector>

#include <tallyworks/datafile.h>
#include <tallyworks/fft.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::printf("usage: spectrum IN OUT\n");
        return 1;
    }
    // Read as the tools read: their messages, their rules for words that do not convert.
    DataContents in;
    int status = read_data_file(argv[1], "spectrum", &in);
    if (in.dtype != 'C' || in.cols > 1) {
        std::printf("spectrum: '%s' is no complex vector data file.\n", argv[1]);
        return 1;
    }

    int n = static_cast<int>(in.complex.size());
    DataContents out;
    out.dtype = 'C';
    out.complex.resize(in.complex.size());
    std::vector<double> t1(in.complex.size()), t2(in.complex.size());
    FFT(in.complex.data(), out.complex.data(), n, 1, t1.data(), t2.data());

    write_data_file(argv[2], "spectrum", out);
    return status;
}
