#ifndef TALLY_BASE_SIZES_H
#define TALLY_BASE_SIZES_H

// The fixed sizes of the data format, the one place each is written. The public headers include
// this file alone of the library's folders, so it is installed beside them.

// Size of the line buffer the tools hand to Read_Line; a logical line holds at most 499 characters.
constexpr int kLineSize = 500;
// Bounds of the tag name and contents buffers of xml_parse; longer text is cut, never overrun.
constexpr int kTagSize = 1024;
constexpr int kContentsSize = 4096;
// The delimiter set that splits the words of a data line.
constexpr const char *kDataDelims = " \t,()";

#endif
