// Runs the built tools as processes in fresh temporary folders and compares every byte.
#ifndef TALLY_CLI_H
#define TALLY_CLI_H

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct FileSpec {
    std::string name;
    std::string content;
};

// Content that says a file must not exist after the run.
extern const std::string kAbsent;

// One row of a tool's table. Arguments may hold "{dir}", the run's folder as an absolute path.
struct CliCase {
    std::string name;
    int status;                     // the exit status
    std::vector<FileSpec> files;    // written into the folder before the run
    std::vector<std::string> args;  // after the tool name
    std::string out;                // the whole standard output
    std::vector<FileSpec> expect;   // files afterwards, exact bytes (or kAbsent)
    std::string in;                 // standard input
    std::string err;                // the whole standard error

    CliCase(std::string name, int status, std::vector<FileSpec> files = {}, std::vector<std::string> args = {},
            std::string out = "", std::vector<FileSpec> expect = {}, std::string in = "", std::string err = "");
};

struct RunResult {
    std::string out;
    std::string err;
    int status;  // exit status, or 128 + signal
};

// Where a run's standard output goes: captured, closed, or a device that is always full.
enum class Stdout { kCaptured, kClosed, kFull };

// Runs tool in dir with args and in on standard input; standard error is captured apart.
RunResult run_tool(const std::string &tool, const std::vector<std::string> &args, const std::string &dir,
                   const std::string &in = "", Stdout to = Stdout::kCaptured);

// A new empty folder, removed by remove_tree.
std::string make_temp_dir();
void remove_tree(const std::string &dir);
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &content);

// The thread count and, when piece_bytes > 0, pieces of that size from the first byte on, in
// the environment of the tools run while it lives.
struct PieceSettings {
    PieceSettings(int threads, int piece_bytes);
    ~PieceSettings();
};

// A row as a test of its own: the tool it runs and the test's name.
struct CliRow {
    std::string tool;
    CliCase row;
    std::string test_name;  // filled by CLI_TABLE: the row's name as a test name, unique in its table
    std::string skip = "";  // when set, the row is skipped with this reason
};

// The rows of one tool's table; with tool_in_name, the test names begin with the tool's.
std::vector<CliRow> table(const std::string &tool, const std::vector<CliCase> &cases, bool tool_in_name = false);
// Appends the rows of more to rows.
void add_rows(std::vector<CliRow> &rows, const std::vector<CliRow> &more);

// Runs the case in a folder of its own and checks output, status, files and an empty stderr.
void run_case(const std::string &tool, const CliCase &c);

class Table : public testing::TestWithParam<CliRow> {
};

// Gives each row a test name made of its own (letters, digits and '_'), unique in rows.
std::vector<CliRow> name_rows(std::vector<CliRow> rows);
std::string row_test_name(const testing::TestParamInfo<CliRow> &info);
void PrintTo(const CliRow &row, std::ostream *os);

// CLI_TABLE(Name) { return table(...); } makes each row a test: Name/Table.Row/<row name>, so that
// one row runs alone with --gtest_filter='Name/Table.Row/<row name>'.
#define CLI_TABLE(Name)                                                                                   \
    static std::vector<CliRow> Name##_rows();                                                             \
    INSTANTIATE_TEST_SUITE_P(Name, Table, testing::ValuesIn(name_rows(Name##_rows())), row_test_name); \
    static std::vector<CliRow> Name##_rows()

#endif
