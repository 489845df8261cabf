// Prints the type of a data file and the number of its data lines.
#include <cstdio>

#include <tallyworks/datafile.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    TypedFile *in = file_open_read(argv[1]);
    if (!in->fp)
        return 1;
    char line[kLineSize], delims[kLineSize], word[kLineSize];
    int entries = 0;
    bool ended = false;
    while (!ended) {
        ended = Read_Line(in->fp, line, kLineSize) != 0;
        Next_Word(line, delims, word, kDataDelims);
        if (word[0] != '\0' && word[0] != '!')
            entries++;
    }
    std::fclose(in->fp);
    std::printf("%c %d %d %d\n", in->dtype, in->rows, in->cols, entries);
    return 0;
}
