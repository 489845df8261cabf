// Runs one tool as a whole program on a command line and files that all come from one input:
//
//     <argument> <argument> ...            the first line: the command line after the tool name
//     === <name>                           a file of that name follows, up to the next "=== " line
//     <bytes>
//     === -                                standard input (when absent: empty)
//     <bytes>
//
// The driver empties its work folder (TALLY_FUZZ_WORK, else the current one), writes the files
// there and calls the tool's main, built as tool_main. Every '/' in an argument or a name becomes
// '_', so nothing outside the folder is ever named; the words @full and @null stand for
// /dev/full and /dev/null, to reach the write-error paths. A file the tool writes may grow to
// 32 MB. Usage: driver [input file] (else stdin).
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int tool_main(int argc, char **argv);

namespace {

constexpr size_t kMaxArgs = 16;
// An output past this size fails as on a full disk, so that a header or an option asking for
// billions of entries ends in a write error instead of a timeout.
constexpr rlim_t kMaxFileSize = 32 << 20;

std::string read_all(FILE *fp)
{
    std::string s;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0)
        s.append(buf, n);
    return s;
}

std::string safe_name(std::string s)
{
    for (char &c : s)
        if (c == '/')
            c = '_';
    if (s == "@full")
        return "/dev/full";
    if (s == "@null")
        return "/dev/null";
    return s;
}

void empty_folder()
{
    DIR *d = opendir(".");
    if (!d)
        std::abort();
    std::vector<std::string> names;
    while (dirent *e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    for (const std::string &n : names)
        unlink(n.c_str());
}

void put_file(const std::string &name, const std::string &bytes)
{
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;  // "." or "..": the tool meets a folder of that name
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    close(fd);
}

}  // namespace

int main(int argc, char **argv)
{
    std::string data;
    if (argc > 1) {
        FILE *fp = std::fopen(argv[1], "rb");
        if (!fp)
            return 2;
        data = read_all(fp);
        std::fclose(fp);
    } else {
        data = read_all(stdin);
    }

    const char *work = std::getenv("TALLY_FUZZ_WORK");
    if (work) {
        mkdir(work, 0755);
        if (chdir(work) != 0)
            std::abort();
    }
    empty_folder();

    size_t eol = data.find('\n');
    std::string line = data.substr(0, eol);
    std::string rest = eol == std::string::npos ? "" : data.substr(eol + 1);

    std::vector<std::string> args{TALLY_TOOL_NAME};
    for (size_t at = 0; at < line.size() && args.size() <= kMaxArgs;) {
        size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        size_t end = line.find_first_of(" \t", start);
        if (end == std::string::npos)
            end = line.size();
        args.push_back(safe_name(line.substr(start, end - start)));
        at = end;
    }

    std::string stdin_bytes;
    const std::string mark = "=== ";
    size_t at = rest.compare(0, mark.size(), mark) == 0 ? 0 : rest.find("\n" + mark);
    if (at != 0 && at != std::string::npos)
        at++;
    while (at != std::string::npos) {
        size_t name_end = rest.find('\n', at);
        std::string name = safe_name(rest.substr(at + mark.size(), name_end == std::string::npos
                                                                        ? std::string::npos
                                                                        : name_end - at - mark.size()));
        size_t body = name_end == std::string::npos ? rest.size() : name_end + 1;
        size_t next = rest.find("\n" + mark, body > 0 ? body - 1 : 0);
        std::string bytes = rest.substr(body, next == std::string::npos ? std::string::npos : next + 1 - body);
        if (name == "-")
            stdin_bytes = bytes;
        else if (!name.empty() && name.find("/dev/") != 0)
            put_file(name, bytes);
        at = next == std::string::npos ? next : next + 1;
    }

    put_file(".stdin", stdin_bytes);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit fsize = {kMaxFileSize, kMaxFileSize};
    setrlimit(RLIMIT_FSIZE, &fsize);
    int fd = open(".stdin", O_RDONLY);
    if (fd < 0 || dup2(fd, 0) < 0)
        std::abort();
    close(fd);

    std::vector<char *> argp;
    for (std::string &a : args)
        argp.push_back(&a[0]);
    argp.push_back(nullptr);
    std::exit(tool_main(static_cast<int>(args.size()), argp.data()));
}
