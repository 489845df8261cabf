#include "textutil.h"

#include <cstring>

#include "text/bytesource.h"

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

void xml_get_next_tag(FILE *fp, char *tag, int tag_size)
{
    int ch;
    do
        ch = stream_getc(fp);
    while (ch != EOF && ch != '<');

    // `appended` counts what was read since the name began, `stored` what fits the buffer.
    int appended = 0, stored = 0;
    while (ch != EOF) {
        ch = stream_getc(fp);
        if (ch == EOF || ch == '>')
            break;
        appended++;
        if (stored < tag_size - 1)
            tag[stored++] = static_cast<char>(ch);
        if (appended == 3 && stored == 3 && std::memcmp(tag, "!--", 3) == 0) {
            int dashes = 0;
            while ((ch = stream_getc(fp)) != EOF) {
                if (ch == '>' && dashes >= 2)
                    break;
                dashes = ch == '-' ? dashes + 1 : 0;
            }
            while (ch != EOF && (ch = stream_getc(fp)) != EOF && ch != '<') {
            }
            appended = stored = 0;
        }
    }
    tag[stored] = '\0';
    remove_leading_trailing(tag, " \t");
}

void xml_get_contents(FILE *fp, char *contents, int contents_size)
{
    int ch, stored = 0;
    while ((ch = stream_getc(fp)) != EOF) {
        if (ch == '<') {
            ungetc(ch, fp);
            break;
        }
        if (stored < contents_size - 1)
            contents[stored++] = static_cast<char>(ch);
    }
    contents[stored] = '\0';
    remove_leading_trailing(contents, " \t");
}
