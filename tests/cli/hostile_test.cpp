// Rows: {name, exit status, files in, arguments, stdout, files out, stdin, stderr}; the tail may be left out.
// Nothing lost: outputs that alias an input, standard output closed or full, inputs that are
// pipes or vanish while read, and shapes larger than the machine.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli.h"

namespace {

const std::string kCpxHeader = "!<Type> Complex Vector </Type>\n";
const std::string kRealHeader = "!<Type> Real, Vector </Type>\n";
const std::string kSource = kCpxHeader + "3 4\n";
const std::string kMag = kRealHeader + "0\t5.000000e+00\n";

// A folder holding the file s and other names for it.
struct Aliases {
    std::string dir;
    Aliases()
    {
        dir = make_temp_dir();
        write_file(dir + "/s", kSource);
        EXPECT_EQ(link((dir + "/s").c_str(), (dir + "/hard").c_str()), 0);
        EXPECT_EQ(symlink("s", (dir + "/soft").c_str()), 0);
        EXPECT_EQ(symlink("s", (dir + "/s.mag").c_str()), 0);
        EXPECT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    }
    ~Aliases() { remove_tree(dir); }
};

TEST(Hostile, OverWriteGuardSeesThroughOtherNames)
{
    Aliases a;
    const std::vector<std::vector<std::string>> runs = {
        {"modulus", "s", "hard"},     {"modulus", "s", "soft"},         {"modulus", "s", "./s"},
        {"modulus", "s", "sub/../s"}, {"modulus", "s", a.dir + "/s"},   {"modulus", "hard", "s"},
        {"modulus", "s"},  // its default name s.mag links back to s
        {"gridsplice", "s", "soft", "-r", "hard"},  // the output names the second input
    };
    for (const auto &run : runs) {
        std::vector<std::string> args(run.begin() + 1, run.end());
        SCOPED_TRACE(run[0] + " " + args.back());
        RunResult r = run_tool(run[0], args, a.dir);
        EXPECT_EQ(r.out, "ERROR " + run[0] + ": Can't over-write source.\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(a.dir + "/s"), kSource);
    }
}

// With standard output closed, the next file opened would get its descriptor: what the tool
// prints must still never reach the output file, and the run fails, saying why on standard error.
TEST(Hostile, ClosedStandardOutput)
{
    std::string bad_lines;
    for (int k = 0; k < 300; k++)
        bad_lines += "x y\n";  // 300 error lines: more than one buffer of standard output
    struct Run {
        std::string tool;
        std::vector<std::string> args;
        std::string input, stdin_text, out_name, out_bytes;
    };
    std::string zeros;
    for (int k = 0; k < 300; k++)
        zeros += std::to_string(k) + "\t0.000000e+00\n";
    const std::vector<Run> runs = {
        {"modulus", {"s"}, kSource, "", "s.mag", kMag},
        {"modulus", {"s"}, kCpxHeader + bad_lines, "", "s.mag", kRealHeader + zeros},
        {"packlist", {"s"}, "1 2\n", "", "s.vec", kRealHeader + "0 \t1\n1 \t2\n"},
        {"wavemaker", {"-n", "2", "-f", "1", "w"}, "", "", "w",
         "! <Type> Complex Vector </Type>\n1.000000\t0.000000\n-1.000000\t-0.000000\n"},
    };
    for (const Run &run : runs) {
        std::string dir = make_temp_dir();
        if (!run.input.empty())
            write_file(dir + "/s", run.input);
        SCOPED_TRACE(run.tool + (run.input.size() > 100 ? " with 300 bad lines" : ""));
        for (Stdout to : {Stdout::kClosed, Stdout::kFull}) {
            RunResult r = run_tool(run.tool, run.args, dir, run.stdin_text, to);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "ERROR " + run.tool + ": Can't write standard output.\n");
            EXPECT_EQ(read_file(dir + "/" + run.out_name), run.out_bytes);
        }
        remove_tree(dir);
    }
}

// Starts a process that opens the FIFO at path for writing, writes bytes and closes it. A tool
// that never opens the FIFO leaves the writer waiting: it is ended by its alarm or by the test.
pid_t feed_fifo(const std::string &path, const std::string &bytes)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        int fd = open(path.c_str(), O_WRONLY);
        if (fd < 0)
            _exit(1);
        ssize_t n = write(fd, bytes.data(), bytes.size());
        close(fd);
        _exit(n == static_cast<ssize_t>(bytes.size()) ? 0 : 1);
    }
    return pid;
}

void end_writer(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(Hostile, PipesAsInput)
{
    const std::string warning =
        "\nWARNING: File Type Tag not found as first tag. Unknown file type 'p'.\nGuesing type is Real Vector.\n";
    struct Run {
        std::string name;
        std::vector<std::string> args;
        std::string bytes, out;
        int status;
        std::string out_name, out_bytes;
    };
    const std::vector<Run> runs = {
        {"a typed vector", {"modulus", "p", "o"}, kSource, "\t(Writing output to o)\n", 0, "o", kMag},
        // A writer that closes at once: an empty headerless input, as an empty file is.
        {"no data", {"complex", "p", "o"}, "", warning + "\t(Writing output to o)\n", 0, "o", kCpxHeader},
        // Without a header the bytes read in search of one cannot be read again.
        {"headerless data", {"complex", "p", "o"}, "0 1.5\n", warning + "ERROR complex: Can't open input file 'p'.\n",
         1, "o", kAbsent},
        // Tools that count the entries first need a second pass, which a pipe does not give.
        {"a vector counted first", {"tensorize", "p", "v", "o"}, kRealHeader + "0 1\n",
         "ERROR tensorize: Can't open first input file 'p'.\n", 1, "o", kAbsent},
        {"a vector spliced as a row", {"gridsplice", "p", "v", "-r", "o"}, kRealHeader + "0 1\n",
         "ERROR gridsplice: Can't open input file 1 'p'.\n", 1, "o", kAbsent},
    };
    for (const Run &run : runs) {
        SCOPED_TRACE(run.name);
        std::string dir = make_temp_dir();
        write_file(dir + "/v", kRealHeader + "0 2\n");
        ASSERT_EQ(mkfifo((dir + "/p").c_str(), 0644), 0);
        pid_t writer = feed_fifo(dir + "/p", run.bytes);
        std::vector<std::string> args(run.args.begin() + 1, run.args.end());
        RunResult r = run_tool(run.args[0], args, dir);
        end_writer(writer);
        EXPECT_EQ(r.out, run.out);
        EXPECT_EQ(r.status, run.status);
        EXPECT_EQ(r.err, "");
        std::string path = dir + "/" + run.out_name;
        if (run.out_bytes == kAbsent)
            EXPECT_NE(access(path.c_str(), F_OK), 0) << run.out_name << " must not be written";
        else
            EXPECT_EQ(read_file(path), run.out_bytes);
        remove_tree(dir);
    }
}

// A long standard input without a header, from a pipe, is read again from its first byte: the
// same entries as from the file, in memory no larger than a short one needs.
TEST(Hostile, LongHeaderlessStandardInputFromAPipe)
{
    std::string dir = make_temp_dir();
    std::string data;
    for (int k = 0; k < 400000; k++)
        data += std::to_string(k) + " " + std::to_string(k % 89) + ".5\n";
    write_file(dir + "/in", data);
    RunResult file = run_tool("complex", {"in", "want"}, dir);
    std::string cmd = "cd '" + dir + "' && cat in | '" + std::string(TOOL_DIR) + "/complex' - got >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(read_file(dir + "/got"), read_file(dir + "/want"));
    remove_tree(dir);
}

// A file removed while it is read keeps its data until it is closed: the whole of it is used.
TEST(Hostile, InputRemovedWhileRead)
{
    std::string dir = make_temp_dir();
    std::string data = kCpxHeader, want = kRealHeader;
    for (int k = 0; k < 200000; k++) {
        data += "3 4\n";
        want += std::to_string(k) + "\t5.000000e+00\n";
    }
    write_file(dir + "/s", data);
    // The output appears once the input is open: then the input goes.
    pid_t remover = fork();
    if (remover == 0) {
        alarm(20);
        while (access((dir + "/o").c_str(), F_OK) != 0)
            usleep(1000);
        _exit(unlink((dir + "/s").c_str()) == 0 ? 0 : 1);
    }
    RunResult r = run_tool("modulus", {"s", "o"}, dir);
    int ws = 0;
    waitpid(remover, &ws, 0);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << "the input was not removed";
    EXPECT_EQ(r.out, "\t(Writing output to o)\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(read_file(dir + "/o") == want) << "the output is not whole";
    remove_tree(dir);
}

// A shape whose entries fit an int but not the machine's memory is refused before it is asked
// for. 46340 x 46340 complex entries take 34 GB.
CLI_TABLE(HostileShapeLargerThanMemory)
{
    long long memory = static_cast<long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    std::vector<CliRow> rows;
    const std::string header = "!<Type> Complex Matrix[46340,46340] </Type>\n3 4\n";
    add_rows(rows, table("gridslice", {
        {"complex entries for 34 GB", 1, {{"m", header}}, {"m", "-row", "1"},
         "\t(Writing output to m.vec)\nERROR gridslice: No memory.\n"},
    }, true));
    add_rows(rows, table("gridsplice", {
        {"complex entries for 34 GB", 1, {{"m", header}, {"v", kCpxHeader + "1 0\n"}}, {"m", "v", "-r"},
         "ERROR gridsplice: No memory.\n", {{"m.mat", kAbsent}}},
    }, true));
    add_rows(rows, table("gridrecip", {
        {"complex entries for 34 GB", 1, {{"m", header}}, {"m"},
         "\t(Writing output to m.inv)\nERROR gridrecip: No memory.\n"},
    }, true));
    add_rows(rows, table("gridvolume", {
        {"complex entries for 34 GB", 1, {{"m", header}}, {"m"}, "ERROR gridvolume: No memory.\n"},
    }, true));
    if (memory >= 34LL << 30)
        for (CliRow &r : rows)
            r.skip = "this machine holds 34 GB";
    return rows;
}

// Two vectors whose product has more entries than an int counts: refused before any output.
CLI_TABLE(HostileTensorProductBeyondInt)
{
    std::string a = kRealHeader;
    for (int k = 0; k < 46341; k++)
        a += "0 1\n";
    return table("tensorize", {
        {"46341 x 46341 entries", 1, {{"a", a}}, {"a", "a", "t"},
         "ERROR tensorize: Matrix dimensions 46341 x 46341 are out of range.\n", {{"t", kAbsent}}},
    });
}

}  // namespace
