#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafile.h"
#include "base/fatal.h"
#include "base/messages.h"
#include "tempdir.h"

namespace {

std::string contents_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct LoadCase {
    const char *name;
    std::string content;
    char dtype;
    int rows, cols;
    std::vector<double> values;  // a complex file's as re, im pairs
    int status;
    std::string out;  // what the reading prints, {path} for the path
};

TEST(ReadDataFile, TheToolsRules)
{
    const std::vector<LoadCase> cases = {
        {"real vector with comments", "!<Type> Real, Vector </Type>\n! a note\n0 1.5\n/* skip\n */1\t-2\n", 'R',
         -1, 0, {1.5, -2}, 0, ""},
        {"complex vector in both forms", "!<Type> Complex Vector </Type>\n(0.5, -1.25)\n3 4\n", 'C', -1, 0,
         {0.5, -1.25, 3, 4}, 0, ""},
        // A word that does not convert keeps the entry before's value; on the first line it is 0.
        {"failed words", "<Type>C V</Type>\nx 1\n2 y\n", 'C', -1, 0, {0, 1, 2, 1}, 2,
         "ERROR load: Reading real 'x' on line 1.\nERROR load: Reading imaginary 'y' on line 2.\n"},
        {"failed real value", "<Type>R V</Type>\n0 7\n1 bad\n", 'R', -1, 0, {7, 7}, 2,
         "ERROR load: Reading real 'bad' on line 2.\n"},
        // A matrix takes rows x cols entries by position: lines beyond are not read, missing ones are 0.
        {"real matrix", "!<Type> Real, Matrix[2,2] </Type>\n0 0 1\n0 1 2\n1 0 3\n", 'R', 2, 2, {1, 2, 3, 0}, 0,
         ""},
        {"surplus lines unread", "<Type>C M[1,2]</Type>\n1 2\n3 4\n5 6\n", 'C', 1, 2, {1, 2, 3, 4}, 0, ""},
        {"one column is a vector", "<Type>R M[3,1]</Type>\n0 5\n1 6\n", 'R', 3, 1, {5, 6}, 0, ""},
        {"no header", "0 9\n", 'R', -1, 0, {9}, 0,
         "\nWARNING: File Type Tag not found as first tag. Unknown file type '{path}'.\nGuesing type is Real "
         "Vector.\n"},
        {"empty vector", "<Type>R V</Type>\n", 'R', -1, 0, {}, 0, ""},
    };
    TempDir dir;
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("in", c.content);
        DataContents data;
        testing::internal::CaptureStdout();
        int status = read_data_file(path.c_str(), "load", &data);
        std::string out = testing::internal::GetCapturedStdout();
        std::string want = c.out;
        if (want.find("{path}") != std::string::npos)
            want.replace(want.find("{path}"), 6, path);
        EXPECT_EQ(out, want);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(data.dtype, c.dtype);
        EXPECT_EQ(data.rows, c.rows);
        EXPECT_EQ(data.cols, c.cols);
        std::vector<double> got = data.real;
        if (c.dtype == 'C') {
            EXPECT_TRUE(data.real.empty());
            got.clear();
            for (const ComplexNum &z : data.complex) {
                got.push_back(z.re);
                got.push_back(z.im);
            }
        } else {
            EXPECT_TRUE(data.complex.empty());
        }
        EXPECT_EQ(got, c.values);
    }
}

TEST(WriteDataFile, TheToolsBytes)
{
    struct Row {
        const char *name;
        DataContents data;
        std::string bytes;
    };
    const double nan = std::strtod("-nan", nullptr);
    const std::vector<Row> rows = {
        {"real vector", {'R', -1, 0, {1.5, -0.0, nan}, {}},
         "!<Type> Real, Vector </Type>\n0\t1.500000e+00\n1\t-0.000000e+00\n2\t-nan\n"},
        {"real matrix", {'R', 2, 2, {1, 2, 3, 4}, {}},
         "!<Type> Real, Matrix[2,2] </Type>\n0 0\t1.000000e+00\n0 1\t2.000000e+00\n1 0\t3.000000e+00\n1 1\t"
         "4.000000e+00\n"},
        {"complex vector", {'C', -1, 0, {}, {{0.5, -1.25}}}, "!<Type> Complex Vector </Type>\n5.000000e-01\t-1.250000e+00\n"},
        {"complex matrix", {'C', 1, 2, {}, {{1, 2}, {3, 1e300}}},
         "!<Type> Complex Matrix[1,2] </Type>\n1.000000e+00\t2.000000e+00\n3.000000e+00\t1.000000e+300\n"},
    };
    TempDir dir;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::string path = dir.path + "/out";
        EXPECT_EQ(write_data_file(path.c_str(), "save", r.data), 0);
        EXPECT_EQ(contents_of(path), r.bytes);
        // What was written reads back to the same entries.
        DataContents back;
        EXPECT_EQ(read_data_file(path.c_str(), "load", &back), 0);
        EXPECT_EQ(back.dtype, r.data.dtype);
        EXPECT_EQ(back.real.size(), r.data.real.size());
        EXPECT_EQ(back.complex.size(), r.data.complex.size());
        for (size_t k = 0; k < back.real.size(); k++)
            EXPECT_EQ(std::memcmp(&back.real[k], &r.data.real[k], sizeof(double)), 0) << k;
    }
}

TEST(FileClose, ReportsAWriteThatDidNotLand)
{
    TypedFile *tf = file_open_write("/dev/full", 'R', -1, 0);
    ASSERT_NE(tf->fp, nullptr);
    for (int k = 0; k < 100000; k++)
        std::fputs("0\t1.000000e+00\n", tf->fp);
    EXPECT_EQ(file_close(tf), EOF);
    EXPECT_EQ(file_close(nullptr), 0);
    TempDir dir;
    std::string path = dir.file("in", "<Type>R V</Type>\n0 1\n");
    testing::internal::CaptureStdout();
    TypedFile *in = file_open_read(path.c_str());
    EXPECT_EQ(file_close(in), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// An embedding program takes the messages and the fatal errors; the process goes on.
struct Embedded : testing::Test {
    static void keep(const char *text, void *context) { static_cast<std::string *>(context)->append(text); }
    static void fail(const char *message) { throw std::runtime_error(message); }
    std::string said;
    void SetUp() override
    {
        messages_to_sink(keep, &said);
        set_fatal_hook(fail);
    }
    void TearDown() override
    {
        messages_to_sink(nullptr, nullptr);
        set_fatal_hook(nullptr);
    }
    std::string fatal_text(const std::string &path, const char *name)
    {
        DataContents data;
        try {
            read_data_file(path.c_str(), name, &data);
        } catch (const std::runtime_error &e) {
            return e.what();
        }
        return "(no fatal error)";
    }
};

TEST_F(Embedded, FatalErrorsAndWarningsComeBack)
{
    TempDir dir;
    testing::internal::CaptureStdout();
    EXPECT_EQ(fatal_text(dir.path + "/none", "load"), "ERROR load: Can't open input file '" + dir.path + "/none'.");
    EXPECT_EQ(fatal_text(dir.file("m", "<Type>R M[x,2]</Type>\n"), "load"), "ERROR: Bad Matrix First Dimension 'x'\n.");
    EXPECT_EQ(fatal_text(dir.file("m", "<Type>R M[-2,2]</Type>\n"), "load"),
              "ERROR load: Matrix dimensions -2 x 2 are out of range.");
    EXPECT_EQ(said, "");
    EXPECT_EQ(fatal_text(dir.file("v", "<Type>R V</Type>\n0 q\n"), "load"), "(no fatal error)");
    EXPECT_EQ(said, "ERROR load: Reading real 'q' on line 1.\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
