#ifndef TALLY_IO_TAGSCAN_H
#define TALLY_IO_TAGSCAN_H

#include <cstring>

#include "text/bytesource.h"
#include "textutil.h"

// xml_get_next_tag and xml_get_contents over any bytes (StreamBytes or SourceBytes): the type
// header is read so from a file and from standard input's head alike.

template <class Bytes> void read_next_tag(Bytes b, char *tag, int tag_size)
{
    int ch;
    do
        ch = b.get();
    while (ch != EOF && ch != '<');

    // `appended` counts what was read since the name began, `stored` what fits the buffer.
    int appended = 0, stored = 0;
    while (ch != EOF) {
        ch = b.get();
        if (ch == EOF || ch == '>')
            break;
        appended++;
        if (stored < tag_size - 1)
            tag[stored++] = static_cast<char>(ch);
        if (appended == 3 && stored == 3 && std::memcmp(tag, "!--", 3) == 0) {
            int dashes = 0;
            while ((ch = b.get()) != EOF) {
                if (ch == '>' && dashes >= 2)
                    break;
                dashes = ch == '-' ? dashes + 1 : 0;
            }
            while (ch != EOF && (ch = b.get()) != EOF && ch != '<') {
            }
            appended = stored = 0;
        }
    }
    tag[stored] = '\0';
    remove_leading_trailing(tag, " \t");
}

template <class Bytes> void read_tag_contents(Bytes b, char *contents, int contents_size)
{
    int ch, stored = 0;
    while ((ch = b.get()) != EOF) {
        if (ch == '<') {
            b.unget(ch);
            break;
        }
        if (stored < contents_size - 1)
            contents[stored++] = static_cast<char>(ch);
    }
    contents[stored] = '\0';
    remove_leading_trailing(contents, " \t");
}

#endif
