// Runs the built tools as processes in fresh temporary folders and compares every byte.
#ifndef TALLY_CLI_H
#define TALLY_CLI_H

#include <string>
#include <vector>

struct FileSpec {
    std::string name;
    std::string content;
};

// Content that says a file must not exist after the run.
extern const std::string kAbsent;

// One row of a tool's table. Arguments may hold "{dir}", the run's folder as an absolute path.
struct CliCase {
    std::string name;
    std::vector<FileSpec> files;   // written into the folder before the run
    std::vector<std::string> args; // after the tool name
    std::string out;               // the whole standard output
    int status = 0;
    std::vector<FileSpec> expect = {};  // files afterwards, exact bytes (or kAbsent)
    std::string in = {};           // standard input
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

// Runs each case in a folder of its own and checks output, status, files and an empty stderr.
void run_table(const std::string &tool, const std::vector<CliCase> &cases);

#endif
