#ifndef TALLY_DATAFILE_H
#define TALLY_DATAFILE_H

#include <cstdio>
#include <vector>

#include "complexnum.h"

#include "base/sizes.h"

// A data file as opened for reading or writing. As read, a vector has rows -1 and cols 0;
// a matrix has the two dimensions of its type header. fp is null when the open failed.
struct TypedFile {
    int rows;
    int cols;
    char dtype;  // 'R' real or 'C' complex
    FILE *fp;
};

// Opens path for reading and interprets its type header, leaving the stream at the first data
// line. Prints the reader's warnings; a bad matrix dimension prints its error and exits 1.
// Always returns a record; fp is null when the file cannot be opened.
TypedFile *file_open_read(const char *path);

// Creates (or empties) path and writes the type header for dtype, rows and cols. Prints nothing.
// Always returns a record; fp is null when the file cannot be created.
TypedFile *file_open_write(const char *path, char dtype, int rows, int cols);

// Closes the stream of a record that file_open_read, file_open_write or their stream_ forms made
// and frees the record; null is ignored. Returns 0, or EOF when the stream had a read or write
// error or did not close. Prints nothing.
int file_close(TypedFile *tf);

// file_open_read and file_open_write on a stream that is already open (standard input or output,
// a copy); path names it in the reader's messages. The record takes the stream.
TypedFile *stream_open_read(FILE *fp, const char *path);
TypedFile *stream_open_write(FILE *fp, char dtype, int rows, int cols);

// Opens path as a plain text stream, with no type header, for reading ("r") or writing ("w").
// A directory does not open. Returns null when the open fails; prints nothing.
FILE *plain_open(const char *path, const char *mode);

// A record for a plain stream, opened with plain_open for reading: no type header is read, and
// it counts as a real vector (rows -1, cols 0). fp is null when the open failed.
TypedFile *plain_open_record(const char *path);

// plain_open_record on a stream that is already open (standard input); the record takes it.
TypedFile *plain_stream_record(FILE *fp);

// Reads the next logical line of fp into line (at most limit - 1 characters and a terminator),
// skipping empty lines and '!' comment lines and removing block comments. Returns non-zero when
// fp reached end of file during the call. A line reaching the limit prints the too-long error and
// is cut; the character at the cut begins the next logical line (with limit 1 it is dropped).
int Read_Line(FILE *fp, char *line, int limit);

// Read_Line without the too-long message (the cut is the same): for reading again what was
// read and reported once.
int read_line_quietly(FILE *fp, char *line, int limit);

// Moves the leading delimiters of line into delims and the word after them into word, leaving the
// rest of line (from the delimiter that ended the word) at its front. delims and word must be at
// least as large as line.
void Next_Word(char *line, char *delims, char *word, const char *delimset);

// Reads the first tag of fp into tag and its contents (up to the next '<', pushed back) into
// contents, skipping markup comments; both trimmed of blanks and tabs. tag holds tag_size bytes
// and contents contents_size bytes; longer text is read and dropped.
void xml_parse(FILE *fp, char *tag, char *contents, int tag_size = kTagSize,
               int contents_size = kContentsSize);

// A data file held whole in memory: its type, its shape as file_open_read gives it (a vector has
// rows -1 and cols 0) and its entries in file order, in `real` or in `complex` by its type.
struct DataContents {
    char dtype = 'R';
    int rows = -1;
    int cols = 0;
    std::vector<double> real;
    std::vector<ComplexNum> complex;
};

// Reads the data file at path whole, with the tools' readers and rules: a vector (a file whose
// header gives fewer than two columns) takes an entry from every data line, a matrix rows x cols
// entries by position (surplus lines unread, entries
// no line supplies 0); a word that does not convert prints the tools' "ERROR <tool>: Reading ..."
// message and keeps the entry before's value (0 on the first line). The reader's warnings are
// printed as the tools print them. A file that does not open ("ERROR <tool>: Can't open input
// file '<path>'."), bad or too large dimensions and a read error are fatal, as in the tools.
// Returns 0, or 2 when it reported an error on the data (the status a tool would end with).
int read_data_file(const char *path, const char *tool, DataContents *data);

// Writes data to path as the tools write a data file: the type header, then each entry
// ("%d\t%e" by index, "%d %d\t%e" by row and column, or "%e\t%e"), the same bytes. A file that
// cannot be created or written completely is fatal ("ERROR <tool>: Can't open output file
// '<path>'.", "... Can't write output file '<path>'."). Returns 0.
int write_data_file(const char *path, const char *tool, const DataContents &data);

#endif
