#include "textutil.h"

#include <cstring>

#include "io/tagscan.h"

void remove_leading_trailing_space(char *text)
{
    size_t len = std::strlen(text);
    while (len > 0 && std::strchr(" \t\n\r", text[len - 1]))
        len--;
    text[len] = '\0';
    size_t lead = std::strspn(text, " \t");
    std::memmove(text, text + lead, len - lead + 1);
}

int is_number(const char *text)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (digit(text[0]))
        return 1;
    if (text[0] == '+' || text[0] == '-')
        return digit(text[1]) ? 1 : 0;
    return 0;
}

int delim_test(char c, const char *set)
{
    for (const char *p = set;; p++) {
        if (*p == c)
            return 1;
        if (*p == '\0')
            return 0;
    }
}

void remove_leading_trailing(char *text, const char *set)
{
    size_t lead = std::strspn(text, set);
    size_t len = std::strlen(text + lead);
    std::memmove(text, text + lead, len + 1);
    while (len > 0 && std::strchr(set, text[len - 1]))
        len--;
    text[len] = '\0';
}

void filter_c_comments(char *text)
{
    char *open = std::strstr(text, "/*");
    if (!open)
        return;
    // The opening asterisk may also begin the closing pair: "/*/" is a whole comment.
    char *close = std::strstr(open + 1, "*/");
    if (close)
        std::memmove(open, close + 2, std::strlen(close + 2) + 1);
    else
        *open = '\0';
    remove_leading_trailing(text, " \t");
}

void xml_get_next_tag(FILE *fp, char *tag, int tag_size) { read_next_tag(StreamBytes{fp}, tag, tag_size); }

void xml_get_contents(FILE *fp, char *contents, int contents_size)
{
    read_tag_contents(StreamBytes{fp}, contents, contents_size);
}
