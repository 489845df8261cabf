/*
 * Runs command-line tools as child processes and compares what they print, their exit status and
 * the files they leave with a table of expected results. Rows are built by table, joined by
 * add_rows and given valid test names by name_rows; the parameterized test then hands each one to
 * run_case. That writes the input files into a fresh folder, has run_tool start the program there
 * with its standard streams tied to files in a second folder, and checks the results. Settings for
 * the tools travel through the environment, which the children inherit.
 */
#include "cli.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

// Stands in a FileSpec for "this file must not exist". The leading control byte keeps it apart
// from ordinary expected text.
const std::string kAbsent = "\x01(absent)";

namespace {

constexpr unsigned kTimeLimitSeconds = 60;

// Each search starts again at the front, so dir must not contain "{dir}" itself, or the loop would
// not end.
std::string replace_dir(std::string s, const std::string &dir)
{
    for (size_t at; (at = s.find("{dir}")) != std::string::npos;)
        s.replace(at, 5, dir);
    return s;
}

// Arguments above 60 characters are clipped, which keeps failure messages readable for rows with
// names of 2,000.
std::string shown(const std::vector<std::string> &args)
{
    std::string s;
    for (const auto &a : args)
        s += " '" + (a.size() > 60 ? a.substr(0, 60) + "...'" : a + "'");
    return s;
}

// With TALLY_FUZZ_SEEDS set, each case is also kept as a seed for the whole-tool fuzzer, in the
// form tests/fuzz/tools/driver.cpp reads: the arguments on one line, then each file.
void save_seed(const std::string &tool, const CliCase &c, size_t number)
{
    const char *seeds = std::getenv("TALLY_FUZZ_SEEDS");
    if (!seeds || !*seeds)
        return;
    std::string dir = std::string(seeds) + "/" + tool;
    // The results are ignored because both folders usually exist after the first case. The parent
    // has to come first, as mkdir creates one level.
    mkdir(seeds, 0755);
    mkdir(dir.c_str(), 0755);
    std::string seed;
    for (std::string a : c.args) {
        // The fuzzer's form uses names relative to the run's folder: "{dir}/in" becomes "in".
        for (size_t at; (at = a.find("{dir}/")) != std::string::npos;)
            a.erase(at, 6);
        if (a.find_first_of(" \t\n") != std::string::npos || a.size() > 100)
            return;  // the seed form splits arguments at blanks; the fuzzer grows its own long ones
        seed += (seed.empty() ? "" : " ") + a;
    }
    seed += "\n";
    // A section ends at a line break; a file without a last one gains it here.
    for (const FileSpec &f : c.files)
        seed += "=== " + f.name + "\n" + f.content + (f.content.empty() || f.content.back() == '\n' ? "" : "\n");
    if (!c.in.empty())
        seed += "=== -\n" + c.in;
    if (seed.size() > 65536)
        return;  // big inputs only slow the fuzzer down
    write_file(dir + "/" + std::to_string(number), seed);
}

}  // namespace

// Returns an empty string on failure, which callers have to check. mkdtemp writes the final name
// into its argument, hence the writable copy with its own terminator.
std::string make_temp_dir()
{
    const char *base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/tally-cli-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return "";
    return buf.data();
}

// FTW_DEPTH visits the contents before their folder, since remove refuses a folder that is not
// empty. FTW_PHYS keeps the walk from following symbolic links out of the tree. A removal that
// fails ends the walk.
void remove_tree(const std::string &dir)
{
    nftw(
        dir.c_str(),
        [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// A file that cannot be opened reads as empty, so a caller that must tell the two apart checks for
// existence first, as run_case does.
std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Acts on tools started while the object lives. With piece_bytes at 0 or below, the two piece
// variables are left untouched.
PieceSettings::PieceSettings(int threads, int piece_bytes)
{
    setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    if (piece_bytes > 0) {
        setenv("TALLY_PIECE_BYTES", std::to_string(piece_bytes).c_str(), 1);
        setenv("TALLY_PIECES_FROM_BYTES", "1", 1);
    }
}

// Clears the variables and does not bring back earlier values, so two of these objects should not
// overlap.
PieceSettings::~PieceSettings()
{
    unsetenv("OMP_NUM_THREADS");
    unsetenv("TALLY_PIECE_BYTES");
    unsetenv("TALLY_PIECES_FROM_BYTES");
}

RunResult run_tool(const std::string &tool, const std::vector<std::string> &args, const std::string &dir,
                   const std::string &in, Stdout to)
{
    // Captured streams live outside dir, so the tool finds just the case's own files in its
    // working folder.
    std::string side = make_temp_dir();
    write_file(side + "/in", in);
    std::string exe = std::string(TOOL_DIR) + "/" + tool;
    std::vector<std::string> argv_s{tool};
    for (const auto &a : args)
        argv_s.push_back(replace_dir(a, dir));
    // These pointers refer to the strings in argv_s, so that vector must be complete before this
    // loop and stay unchanged until execv.
    std::vector<char *> argv;
    for (auto &a : argv_s)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        int fd0 = open((side + "/in").c_str(), O_RDONLY);
        int fd1 = open((side + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fd2 = open((side + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd0 < 0 || fd1 < 0 || fd2 < 0 || chdir(dir.c_str()) != 0)
            _exit(125);
        dup2(fd0, 0);
        dup2(fd1, 1);
        dup2(fd2, 2);
        // Done after the redirection: the capture file exists either way and reads as empty, while
        // the tool's writes to standard output fail, with a bad descriptor here or with no space
        // left in the other case.
        if (to == Stdout::kClosed) {
            close(1);
        } else if (to == Stdout::kFull) {
            int full = open("/dev/full", O_WRONLY);
            if (full < 0)
                _exit(125);
            dup2(full, 1);
        }
        alarm(kTimeLimitSeconds);  // a hang ends as SIGALRM
        execv(exe.c_str(), argv.data());
        _exit(126);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    RunResult r;
    // A tool ended by a signal gets 128 plus the signal's number, as in a shell, so a crash cannot
    // pass for a small exit status.
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    r.out = read_file(side + "/out");
    r.err = read_file(side + "/err");
    remove_tree(side);
    return r;
}

CliCase::CliCase(std::string name, int status, std::vector<FileSpec> files, std::vector<std::string> args,
                 std::string out, std::vector<FileSpec> expect, std::string in, std::string err)
    : name(std::move(name)), status(status), files(std::move(files)), args(std::move(args)), out(std::move(out)),
      expect(std::move(expect)), in(std::move(in)), err(std::move(err))
{
}

std::vector<CliRow> table(const std::string &tool, const std::vector<CliCase> &cases, bool tool_in_name)
{
    std::vector<CliRow> rows;
    for (const CliCase &c : cases)
        rows.push_back({tool, c, tool_in_name ? tool + " " + c.name : c.name});
    return rows;
}

void add_rows(std::vector<CliRow> &rows, const std::vector<CliRow> &more)
{
    rows.insert(rows.end(), more.begin(), more.end());
}

// GoogleTest takes letters, digits and underscores in a parameter's name and wants each name once.
// A run of other characters becomes one underscore, and none stays at either end: "modulus: no
// header" turns into "modulus_no_header". A name with nothing left, such as "- +", becomes "row".
std::vector<CliRow> name_rows(std::vector<CliRow> rows)
{
    std::set<std::string> taken;
    for (CliRow &r : rows) {
        std::string name;
        for (char ch : r.test_name)
            if (std::isalnum(static_cast<unsigned char>(ch)))
                name += ch;
            else if (!name.empty() && name.back() != '_')
                name += '_';
        while (!name.empty() && name.back() == '_')
            name.pop_back();
        if (name.empty())
            name = "row";
        std::string unique = name;
        // insert reports whether the name was new. Three rows named "a" become a, a_2 and a_3.
        for (int k = 2; !taken.insert(unique).second; k++)
            unique = name + "_" + std::to_string(k);
        r.test_name = unique;
    }
    return rows;
}

std::string row_test_name(const testing::TestParamInfo<CliRow> &info) { return info.param.test_name; }

// GoogleTest finds this by its name and prints the row with it, instead of dumping the bytes of
// the object.
void PrintTo(const CliRow &row, std::ostream *os) { *os << row.tool << " '" << row.row.name << "'"; }

TEST_P(Table, Row)
{
    const CliRow &r = GetParam();
    if (!r.skip.empty())
        GTEST_SKIP() << r.skip;
    run_case(r.tool, r.row);
}

void run_case(const std::string &tool, const CliCase &c)
{
    // Counts across all tools and goes up even when no seed is kept, so a seed's number follows
    // from the order of the cases run.
    static size_t seed_number = 0;
    save_seed(tool, c, seed_number++);
    std::string dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    for (const FileSpec &f : c.files)
        write_file(dir + "/" + f.name, f.content);
    RunResult r = run_tool(tool, c.args, dir, c.in);
    SCOPED_TRACE("case '" + c.name + "': " + tool + shown(c.args));
    // EXPECT checks let the function go on, so one run reports every difference and still reaches
    // remove_tree.
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err) << "standard error";
    // Files that a case does not list in expect are not looked at, even if the tool created them.
    for (const FileSpec &f : c.expect) {
        std::string path = dir + "/" + f.name;
        struct stat st;
        bool exists = stat(path.c_str(), &st) == 0;
        if (f.content == kAbsent)
            EXPECT_FALSE(exists) << f.name << " must not be written";
        else if (!exists)
            ADD_FAILURE() << f.name << " was not written";
        else
            EXPECT_EQ(read_file(path), f.content) << "file " << f.name;
    }
    remove_tree(dir);
}
