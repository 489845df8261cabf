// Whole outputs: a named regular file is replaced whole when the run ends by its own exit, and a
// signal or a write error leaves the previous file as it was and no temporary file beside it.
// Devices, hard-linked files and standard output are written in place; a symbolic link is followed.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli.h"

namespace {

const std::string kOld = "the previous output\n";
const std::string kSource = "!<Type> Complex Vector </Type>\n3 4\n";
const std::string kMag = "!<Type> Real, Vector </Type>\n0\t5.000000e+00\n";

// What the child sets up before the tool starts.
struct ChildSetup {
    rlim_t file_size_limit = RLIM_INFINITY;
    mode_t umask_bits = 022;
    std::string threads = "";  // OMP_NUM_THREADS when set
    std::string stdin_file = "";
};

struct Run {
    pid_t pid;
    std::string out_file, err_file;
};

Run start_tool(const std::string &tool, const std::vector<std::string> &args, const std::string &dir,
               const ChildSetup &s)
{
    // Beside the case's own folder, so that no two cases share them and a glob inside sees neither.
    Run r{0, dir + "." + tool + ".stdout", dir + "." + tool + ".stderr"};
    std::string exe = std::string(TOOL_DIR) + "/" + tool;
    std::vector<std::string> argv_s{tool};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : argv_s)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    r.pid = fork();
    if (r.pid == 0) {
        int in = open(s.stdin_file.empty() ? "/dev/null" : (dir + "/" + s.stdin_file).c_str(), O_RDONLY);
        int out = open(r.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(r.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0)
            _exit(125);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        umask(s.umask_bits);
        struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        if (s.file_size_limit != RLIM_INFINITY) {
            struct rlimit fsize = {s.file_size_limit, s.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &fsize);
            signal(SIGXFSZ, SIG_IGN);
        }
        if (!s.threads.empty())
            setenv("OMP_NUM_THREADS", s.threads.c_str(), 1);
        alarm(120);
        execv(exe.c_str(), argv.data());
        _exit(126);
    }
    return r;
}

// The exit status, or 128 + the signal that ended the run.
int wait_tool(const Run &r)
{
    int ws = 0;
    waitpid(r.pid, &ws, 0);
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

RunResult run_with(const std::string &tool, const std::vector<std::string> &args, const std::string &dir,
                   const ChildSetup &s = ChildSetup())
{
    Run r = start_tool(tool, args, dir, s);
    RunResult result;
    result.status = wait_tool(r);
    result.out = read_file(r.out_file);
    result.err = read_file(r.err_file);
    std::remove(r.out_file.c_str());
    std::remove(r.err_file.c_str());
    return result;
}

// The names in dir that begin with a dot, but . and ..: temporary files left behind.
std::vector<std::string> hidden_names(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    while (struct dirent *e = d ? readdir(d) : nullptr) {
        std::string n = e->d_name;
        if (n[0] == '.' && n != "." && n != "..")
            names.push_back(n);
    }
    if (d)
        closedir(d);
    return names;
}

// The size of the temporary file of output in dir, or -1 while there is none.
long long temp_size(const std::string &dir, const std::string &output)
{
    for (const std::string &n : hidden_names(dir))
        if (n.compare(0, output.size() + 1, "." + output) == 0) {
            struct stat st;
            if (stat((dir + "/" + n).c_str(), &st) == 0)
                return st.st_size;
        }
    return -1;
}

struct stat stat_of(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// A real n x n matrix with entries from a fixed sequence: large enough to take a while to invert.
std::string big_matrix(int n)
{
    std::string s = "!<Type> Real, Matrix[" + std::to_string(n) + "," + std::to_string(n) + "] </Type>\n";
    uint32_t x = 12345;
    char line[64];
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            x = x * 1664525u + 1013904223u;
            std::snprintf(line, sizeof line, "%d %d %.6f\n", i, j, (x >> 8) / 16777216.0 - 0.5);
            s += line;
        }
    return s;
}

std::string big_complex_vector(int lines)
{
    std::string s = "!<Type> Complex Vector </Type>\n";
    char line[64];
    for (int i = 0; i < lines; i++) {
        std::snprintf(line, sizeof line, "%d.25 -%d.5\n", i % 1000, i % 77);
        s += line;
    }
    return s;
}

// When the signal is sent: the temporary file made (the tool still working out its data), its
// first bytes written, or a good part of it written.
enum Moment { kOpened = 0, kFirstBytes = 1, kWellUnder = 4 << 20 };

struct SignalRow {
    int signal;
    Moment moment;
};

// Starts the tool, waits (by looking, not by a clock) for the moment, sends the signal, and checks
// that the run ended by it, with the old output byte for byte and nothing left beside it.
void interrupt_at_moments(const std::string &tool, const std::vector<std::string> &args, const std::string &input,
                          const std::string &output, const std::vector<SignalRow> &rows)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/in", input);
    for (const SignalRow &row : rows) {
        SCOPED_TRACE(tool + ": signal " + std::to_string(row.signal) + " at " + std::to_string(row.moment));
        write_file(dir + "/" + output, kOld);
        ChildSetup s;
        s.threads = "2";
        Run r = start_tool(tool, args, dir, s);
        bool reached = false;
        while (!reached) {
            long long size = temp_size(dir, output);
            reached = size >= 0 && size >= static_cast<long long>(row.moment);
            if (!reached && waitpid(r.pid, nullptr, WNOHANG) == r.pid)
                break;
        }
        ASSERT_TRUE(reached) << "the run ended before the moment came";
        kill(r.pid, row.signal);
        EXPECT_EQ(wait_tool(r), 128 + row.signal);
        EXPECT_EQ(read_file(dir + "/" + output), kOld);
        EXPECT_EQ(hidden_names(dir), std::vector<std::string>{});
        std::remove(r.out_file.c_str());
        std::remove(r.err_file.c_str());
    }
    remove_tree(dir);
}

TEST(WholeOutputs, SignalLeavesTheOldGridrecipOutput)
{
    interrupt_at_moments("gridrecip", {"in", "m.inv"}, big_matrix(900), "m.inv",
                         {{SIGINT, kOpened},
                          {SIGTERM, kFirstBytes},
                          {SIGHUP, kWellUnder},
                          {SIGQUIT, kOpened},
                          {SIGPIPE, kFirstBytes}});
}

TEST(WholeOutputs, SignalLeavesTheOldModulusOutput)
{
    interrupt_at_moments("modulus", {"in", "x.mag"}, big_complex_vector(3000000), "x.mag",
                         {{SIGINT, kFirstBytes},
                          {SIGTERM, kWellUnder},
                          {SIGHUP, kOpened},
                          {SIGQUIT, kWellUnder},
                          {SIGPIPE, kOpened}});
}

// A write error (here the file-size limit) is reported as before, and the old file stays.
TEST(WholeOutputs, WriteErrorKeepsTheOldFile)
{
    struct Row {
        std::string tool;
        std::vector<std::string> args;
        std::string input, output, out;
    };
    const std::string many = big_complex_vector(2000);
    const std::vector<Row> rows = {
        {"modulus", {"in", "x.mag"}, many, "x.mag",
         "\t(Writing output to x.mag)\nERROR modulus: Can't write output file 'x.mag'.\n"},
        {"unpacklist", {"in", "x.nums"}, many, "x.nums",
         "\t(Writing output to x.nums)\nERROR unpacklist: Can't write output file 'x.nums'.\n"},
        {"wavemaker", {"-n", "2000", "-f", "3", "w.cpx"}, "", "w.cpx", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.tool);
        std::string dir = make_temp_dir();
        write_file(dir + "/in", row.input);
        write_file(dir + "/" + row.output, kOld);
        ChildSetup s;
        s.file_size_limit = 4096;
        RunResult r = run_with(row.tool, row.args, dir, s);
        EXPECT_EQ(r.status, 1);
        if (!row.out.empty())
            EXPECT_EQ(r.out, row.out);
        else
            EXPECT_NE(r.out.find("ERROR " + row.tool + ": Can't write output file '" + row.output + "'.\n"),
                      std::string::npos);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(dir + "/" + row.output), kOld);
        EXPECT_EQ(hidden_names(dir), std::vector<std::string>{});
        remove_tree(dir);
    }
}

// Which file is written, and how: a link's target replaced, a hard-linked file in place, devices
// as before, and the old file's permission bits (or fopen's for a new name).
TEST(WholeOutputs, WhereTheOutputGoes)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/s", kSource);
    const std::string progress = "\t(Writing output to ";

    // A symbolic link stays a link; its target takes the output.
    write_file(dir + "/target", kOld);
    ASSERT_EQ(symlink("target", (dir + "/link").c_str()), 0);
    RunResult r = run_with("modulus", {"s", "link"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, progress + "link)\n");
    struct stat ls;
    ASSERT_EQ(lstat((dir + "/link").c_str(), &ls), 0);
    EXPECT_TRUE(S_ISLNK(ls.st_mode));
    EXPECT_EQ(read_file(dir + "/target"), kMag);

    // A file with two names is written in place: both show the output, one inode still.
    write_file(dir + "/one", kOld);
    ASSERT_EQ(link((dir + "/one").c_str(), (dir + "/two").c_str()), 0);
    ino_t inode = stat_of(dir + "/one").st_ino;
    r = run_with("modulus", {"s", "one"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir + "/two"), kMag);
    EXPECT_EQ(stat_of(dir + "/one").st_ino, inode);

    // A lone file is replaced by a new one, which keeps the old one's bits.
    write_file(dir + "/kept.mag", kOld);
    chmod((dir + "/kept.mag").c_str(), 0640);
    r = run_with("modulus", {"s", "kept.mag"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir + "/kept.mag"), kMag);
    EXPECT_EQ(stat_of(dir + "/kept.mag").st_mode & 07777, 0640u);

    // A new name gets 0666 less the umask, as fopen gives it.
    for (mode_t mask : {022, 077, 002}) {
        std::string name = "new" + std::to_string(mask) + ".mag";
        ChildSetup s;
        s.umask_bits = mask;
        r = run_with("modulus", {"s", name}, dir, s);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(stat_of(dir + "/" + name).st_mode & 07777, 0666u & ~mask) << name;
    }

    // Devices as before.
    r = run_with("modulus", {"s", "/dev/null"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, progress + "/dev/null)\n");
    r = run_with("modulus", {"s", "/dev/full"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, progress + "/dev/full)\nERROR modulus: Can't write output file '/dev/full'.\n");

    // The input under the reader is no longer cut short when it is also the output.
    write_file(dir + "/x.mag", kSource);
    ChildSetup from_x;
    from_x.stdin_file = "x.mag";
    r = run_with("modulus", {"-", "x.mag"}, dir, from_x);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir + "/x.mag"), kMag);

    EXPECT_EQ(hidden_names(dir), std::vector<std::string>{});
    remove_tree(dir);
}

// A standard output that takes nothing: the reason goes to standard error, once.
TEST(WholeOutputs, FullStandardOutputSaysSoOnStandardError)
{
    struct Row {
        std::string tool;
        std::vector<std::string> args;
        int status;
    };
    const std::vector<Row> rows = {
        {"innersum", {"s", "s"}, 1},
        {"modulus", {"--help"}, 1},
        {"gridvolume", {"--version"}, 1},
        {"wavemaker", {"--help"}, 1},
        {"modulus", {"nothing-here"}, 1},
    };
    std::string dir = make_temp_dir();
    write_file(dir + "/s", kSource);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.tool + " " + row.args[0]);
        RunResult r = run_tool(row.tool, row.args, dir, "", Stdout::kFull);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.err, "ERROR " + row.tool + ": Can't write standard output.\n");
    }
    remove_tree(dir);
}

}  // namespace
