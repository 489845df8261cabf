#ifndef TALLY_STDINPUT_H
#define TALLY_STDINPUT_H

#include "datafile.h"
#include "text/bytesource.h"

// The name that stands for standard input in an input slot and for standard output as the output.
constexpr const char *kStdName = "-";

// Whether name is "-".
bool is_std_name(const char *name);

// file_open_read for standard input. The type header is looked for as in a file; what was read
// while looking is kept and read again when there is none, so a headerless first line is not lost.
// With copy, standard input is first copied whole to a temporary file (removed by the system),
// which stdin_reopen_read reads again from its start.
TypedFile *stdin_open_read(bool copy);

// Opens the copy that stdin_open_read(true) made afresh, its header read again.
TypedFile *stdin_reopen_read();

// file_open_read over the bytes of src, which come before fp's own (io/datafile.cpp): *found says
// whether the type header was found; the bytes after it, or all of them, are the caller's to keep.
TypedFile *source_open_read(ByteSource *src, FILE *fp, const char *path, bool *found);

// Standard input as a plain stream (no type header), as plain_open gives a file.
FILE *stdin_plain();

#endif
