#ifndef TALLY_DATAFILE_H
#define TALLY_DATAFILE_H

#include <cstdio>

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

#endif
