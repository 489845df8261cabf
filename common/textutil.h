#ifndef TALLY_TEXTUTIL_H
#define TALLY_TEXTUTIL_H

#include <cstdio>

#include "base/sizes.h"

// Text helpers: each works on a terminated string in place, allocates nothing and prints nothing.

// Removes trailing blanks, tabs, line breaks and carriage returns, then leading blanks and tabs
// (a leading line break or carriage return stays).
void remove_leading_trailing_space(char *text);

// 1 when text begins like a number: a digit, or '+'/'-' followed by a digit; else 0. Only the
// first two characters are looked at.
int is_number(const char *text);

// 1 when c occurs in set, its terminator included (so '\0' is in every set); else 0.
int delim_test(char c, const char *set);

// Removes the leading and then the trailing characters of text that occur in set.
void remove_leading_trailing(char *text, const char *set);

// Removes the first block comment of text (to its end when it is not closed), then leading and
// trailing blanks and tabs. A text without a comment is left as it is, blanks included.
void filter_c_comments(char *text);

// Reads the next tag name of fp (after the next '<', up to '>', markup comments skipped) into
// tag, trimmed of blanks and tabs. tag holds tag_size bytes; a longer name is read whole and cut.
void xml_get_next_tag(FILE *fp, char *tag, int tag_size = kTagSize);

// Reads the text up to the next '<' of fp (pushed back) into contents, trimmed of blanks and tabs.
// contents holds contents_size bytes; longer text is read whole and cut.
void xml_get_contents(FILE *fp, char *contents, int contents_size = kContentsSize);

#endif
