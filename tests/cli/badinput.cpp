// Rows: {name, exit status, files in, arguments, stdout, files out, stdin, stderr}; the tail may be left out.
#include "badinput.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr uid_t kNobody = 65534;

// "././.../sig" of exactly n characters, and the file it names in the run's folder.
struct PaddedName {
    std::string path, file;
};

// Each "./" adds two characters without changing the file meant, so a base name of matching parity
// reaches n exactly: 994 gives "sigs" after 495 pairs, 995 gives "sig" after 496. The base name
// stays short because Linux file systems refuse a single name above 255 bytes. n must be at least
// 3, and at least 4 when even; below that the path comes out longer than n.
PaddedName padded_name(size_t n)
{
    PaddedName p;
    p.file = (n % 2 == 1) ? "sig" : "sigs";
    while (p.path.size() + p.file.size() < n)
        p.path += "./";
    p.path += p.file;
    return p;
}

}  // namespace

std::string long_line(size_t n, char c) { return std::string(n, c) + "\n"; }

std::string too_long(const std::string &kept) { return "ERROR: Line too long '" + kept + "'.\a\n"; }

std::vector<CliCase> bad_input_rows(const OneInputTool &t)
{
    const std::string error = "ERROR " + t.name + ": ";
    const std::string name_too_long = error + "File name too long (the limit is 998 characters).\n";
    // One path component of 998 characters passes the tools' length check but exceeds what a Linux
    // file system accepts, so the row that uses it expects the open to fail.
    const std::string fits(998, 'n');
    // Ends inside the quotes: each row appends the name, the closing quote and the full stop.
    const std::string cant_open = error + t.cant_open + " '";
    std::vector<CliCase> rows = {
        // Inputs that do not open are reported after the walk.
        {"missing input", 1, {}, {"nope"}, cant_open + "nope'.\n"},
        {"a folder as input", 1, {}, {"."}, cant_open + ".'.\n"},
        {"a path through a file", 1, {{"in", t.input}}, {"in/x"}, cant_open + "in/x'.\n"},
        // Name buffers hold 998 characters; a longer name is refused, never cut or overrun.
        {"an input name of 2,000 characters", 1, {}, {std::string(2000, 'n')}, name_too_long},
        {"an input name of 999 characters", 1, {}, {fits + "n"}, name_too_long},
        {"an input name of 998 characters fits", 1, {}, {fits}, cant_open + fits + "'.\n"},
        // A bad dimension ends the run while the input is opened, before any later argument.
        {"a blank before the dimensions", 1, {{"m", "!<Type> Complex Matrix [2,3] </Type>\n3 4\n"}}, {"m"},
         "ERROR: Bad Matrix First Dimension ' '\n."},
        {"a first dimension that is no number", 1, {{"m", "<Type> Real, Matrix[x,3] </Type>\n0 0 1\n"}}, {"m"},
         "ERROR: Bad Matrix First Dimension 'x'\n."},
        {"no second dimension", 1, {{"m", "<Type> Complex Matrix[2] </Type>\n3 4\n"}}, {"m"},
         "ERROR: Bad Matrix Second Dimension ''\n."},
        {"the header ends the run before a later refusal", 1, {{"m", "<Type>C M[2,y]</Type>\n"}}, {"m", "-v"},
         "ERROR: Bad Matrix Second Dimension 'y'\n."},
    };
    // A tool without a suffix writes no file, so the rows about output names and output errors do
    // not apply to it.
    if (t.suffix.empty())
        return rows;

    // The default output name is the input path plus the suffix, so the suffix length comes off
    // first. With ".mag" the paths have 994 and 995 characters and the output names 998 and 999,
    // one on each side of the limit.
    const PaddedName fit = padded_name(998 - t.suffix.size()), over = padded_name(999 - t.suffix.size());
    std::vector<CliCase> outputs = {
        {"an output name of 2,000 characters", 1, {{"in", t.input}}, {"in", std::string(2000, 'o')}, name_too_long},
        {"a default name of 998 characters", 0, {{fit.file, t.input}}, {fit.path},
         "\t(Writing output to " + fit.path + t.suffix + ")\n" + t.printed, {{fit.file + t.suffix, t.output}}},
        {"a default name of 999 characters", 1, {{over.file, t.input}}, {over.path},
         error + "Output file name too long (the limit is 998 characters).\n", {{over.file + t.suffix, kAbsent}}},
        // Outputs that cannot be created or written.
        {"output in a missing folder", 1, {{"in", t.input}}, {"in", "no/such"},
         "\t(Writing output to no/such)\n" + error + "Can't open output file 'no/such'.\n"},
        {"a folder as output", 1, {{"in", t.input}}, {"in", "."},
         "\t(Writing output to .)\n" + error + "Can't open output file '.'.\n"},
        {"output on a full device", 1, {{"in", t.input}}, {"in", "/dev/full"},
         "\t(Writing output to /dev/full)\n" + error + "Can't write output file '/dev/full'.\n"},
    };
    rows.insert(rows.end(), outputs.begin(), outputs.end());
    return rows;
}

// Runs the tool in a forked child of its own instead of through run_tool, because the child may
// have to change its user between opening the capture files and starting the tool.
void check_unreadable_input(const OneInputTool &t)
{
    std::string dir = make_temp_dir(), side = make_temp_dir();
    ASSERT_FALSE(dir.empty() || side.empty());
    write_file(dir + "/in", t.input);
    // mkdtemp creates the folder for its owner alone. Opening it to others lets the user nobody
    // reach "in", so that the refusal comes from the file's own mode.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir + "/in").c_str(), 0), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // The capture files are opened before the change of user: side keeps its private mode, and
        // nobody could not create files there afterwards.
        int out = open((side + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((side + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(dir.c_str()) != 0)
            _exit(125);
        dup2(out, 1);
        dup2(err, 2);
        // Groups go first and the user last, since after setuid the process no longer has the
        // right to change its groups.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(124);
        // A pending alarm survives exec, so a tool that hangs is ended by SIGALRM and shows up as
        // status 128 + 14 = 142.
        alarm(60);
        std::string exe = std::string(TOOL_DIR) + "/" + t.name;
        execl(exe.c_str(), t.name.c_str(), "in", static_cast<char *>(nullptr));
        // Reached when execl fails. _exit skips the exit handlers and the stdio buffers that the
        // child inherited from the test process.
        _exit(126);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    int status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    std::string out = read_file(side + "/out"), err = read_file(side + "/err");
    // Both folders go before the checks below, so that a skipped test leaves nothing behind.
    remove_tree(side);
    remove_tree(dir);
    if (status == 126)
        GTEST_SKIP() << "the user nobody cannot run " << TOOL_DIR << "/" << t.name;
    SCOPED_TRACE(t.name + " on a file without read permission");
    EXPECT_EQ(out, "ERROR " + t.name + ": " + t.cant_open + " 'in'.\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "");
}
