// Rows: {name, exit status, files in, arguments, stdout, files out, stdin, stderr}; the tail may be left out.
// What a shell user reaches for first: --help and --version, "-" for the pipes, and exit
// statuses that tell a clean run (0) from one that reported errors on its data (2).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli.h"

namespace {

// Runs the built command-line tools as processes and holds them to the behavior they share: help
// and version text, manual pages, standard streams and exit statuses. The tables give fixed
// expected bytes, one test per row. The Usage test rebuilds each synopsis from the manual page,
// through page_synopsis and roff_args, and compares it with what the tool prints. The Pipes tests
// run a tool on files and again on "-", and turn the first run's messages into those expected of
// the second with as_piped. A tool added to this list therefore needs a manual page and has to
// answer --version.
const std::vector<std::string> kTools = {
    "modulus",   "inphase",    "quadrature", "complex",   "zipscale", "innersum", "hermsum",
    "tensorize", "pairup",     "gridrecip",  "gridvolume", "gridslice", "gridsplice", "gridpaint",
    "keyin",     "packlist",   "unpacklist", "ringplot",  "wavemaker",
};

// A type line alone, so that cases append their own data lines; by itself it is a data file
// without entries.
const std::string kCpx = "!<Type> Complex Vector </Type>\n";
const std::string kReal = "!<Type> Real, Vector </Type>\n";
const std::string kM22 = "!<Type> Real, Matrix[2,2] </Type>\n";
// A whole file, unlike the bare type lines above: two rows of three columns, written as row,
// column, value. The values run evenly from 1 to 6, which gives evenly spaced grays in the
// gridpaint row below.
const std::string kM23 = "!<Type> Real, Matrix[2,3] </Type>\n0 0 1\n0 1 2\n0 2 3\n1 0 4\n1 1 5\n1 2 6\n";

const std::string kDigitsLines = "  --digits N    write every value with N significant digits (1 to 17; 17 keeps\n"
                                 "                every bit); TALLY_DIGITS=N in the environment does the same\n";
const std::string kStdLines = "  -h, --help    print this text and exit\n"
                              "  --version     print the version line and exit\n";
const std::string kDashLines = "A name - reads standard input; the output - (the default after the input -)\n"
                               "writes standard output, and the messages go to standard error.\n";

const std::string kModulusHelp = "Usage: modulus input [output]\n"
                                 "       modulus --help | --version\n"
                                 "Writes the magnitude of every entry of a complex data file.\n" +
                                 kDigitsLines + kStdLines +
                                 "Reads a complex data file; writes a real data file, by default the input name\n"
                                 "cut at its last '.' plus \".mag\".\n" +
                                 kDashLines + "See modulus(1).\n";

const std::string kWavemakerHelp = "Usage: wavemaker [-realvec] [-n count] [-freq cycles] [output]\n"
                                   "       wavemaker --help | --version\n"
                                   "Writes a sampled sinusoid as a vector data file.\n"
                                   "  -realvec      write a real vector of the sine values\n"
                                   "  -n count      the number of samples\n"
                                   "  -freq cycles  the number of cycles in the vector (-f...)\n" +
                                   kDigitsLines + kStdLines +
                                   "Asks on standard input for what the command line does not give; writes a\n"
                                   "vector data file.\n"
                                   "The output - writes standard output, and the messages go to standard error.\n"
                                   "See wavemaker(1).\n";

const std::string kGridvolumeHelp = "Usage: gridvolume input\n"
                                    "       gridvolume --help | --version\n"
                                    "Prints the determinant of a square matrix.\n" +
                                    kDigitsLines + kStdLines +
                                    "Reads a square matrix data file; prints \"Determinant = ...\" on standard output.\n"
                                    "A name - reads standard input.\nSee gridvolume(1).\n";

CLI_TABLE(Version)
{
    std::vector<CliRow> rows;
    // Each tool adds a row called "version", so the tool's name must go into the test name to tell
    // the rows of this table apart.
    for (const std::string &tool : kTools)
        add_rows(rows, table(tool, {{"version", 0, {}, {"--version"}, tool + " (Tally-Works) 1.1\n"}}, true));
    return rows;
}

// --help, -h and --version are whole arguments, taken before anything else is done with them;
// the arguments before them are handled as ever.
CLI_TABLE(Help)
{
    // The file nope.cpx does not exist in the run's folder, yet the status is 0: the arguments are
    // gone through before an input is opened. An unknown option or a third name ends the run where
    // it stands, so a --help after it is not reached.
    std::vector<CliRow> rows = table("modulus", {
        {"help", 0, {}, {"--help"}, kModulusHelp},
        {"-h is --help", 0, {}, {"-h"}, kModulusHelp},
        {"help before a missing input is reported", 0, {}, {"nope.cpx", "--help"}, kModulusHelp},
        {"an unknown option before it is refused", 1, {}, {"-v", "--help"}, "ERROR modulus: Unknown command-line option -v\n"},
        {"a longer word is an option", 1, {}, {"--helpful"}, "ERROR modulus: Unknown command-line option --helpful\n"},
        {"help after a surplus name comes too late", 1, {}, {"a", "b", "c", "--help"},
         "ERROR modulus: Too many file-names on command line.\n"},
    }, true);
    // A bare word is an output name to wavemaker, so these rows also check that no file called
    // "--help" or "out" is left behind.
    add_rows(rows, table("wavemaker", {
        {"help is no output name", 0, {}, {"--help"}, kWavemakerHelp, {{"--help", kAbsent}}},
        {"-h", 0, {}, {"-n", "3", "-h"}, kWavemakerHelp},
        {"version", 0, {}, {"--version", "out"}, "wavemaker (Tally-Works) 1.1\n", {{"out", kAbsent}}},
    }, true));
    add_rows(rows, table("gridvolume", {
        {"help", 0, {}, {"-h"}, kGridvolumeHelp},
    }, true));
    // The first row supplies no file m, and still the complaint is about the row number: the
    // option's value is checked before a missing input is reported. In the second, -r takes the 1,
    // and --version ends the run before m.vec is written.
    add_rows(rows, table("gridslice", {
        // The value of an option is the next argument, whatever it is.
        {"help as the value of -row", 1, {}, {"m", "-row", "--help"}, "ERROR gridslice: Bad row number (--help).\n"},
        {"prefix options do not take it", 0, {{"m", kM23}}, {"-r", "1", "m", "--version"},
         "gridslice (Tally-Works) 1.1\n", {{"m.vec", kAbsent}}},
    }, true));
    return rows;
}

// Splits the arguments of a roff request: blanks separate them, double quotes group them.
std::vector<std::string> roff_args(const std::string &s)
{
    std::vector<std::string> args;
    std::string cur;
    // The flag any records that an argument has begun, which cur alone cannot tell: a pair of
    // quotes with nothing inside is an empty argument, while two blanks in a row hold none.
    bool quoted = false, any = false;
    for (char ch : s) {
        // A quote is dropped and does not end the argument it stands in: a" b"c gives the single
        // argument "a bc".
        if (ch == '"') {
            quoted = !quoted;
            any = true;
        } else if (ch == ' ' && !quoted) {
            if (any)
                args.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += ch;
            any = true;
        }
    }
    // The last argument has no blank after it to push it. After a trailing blank any is false, and
    // nothing is added.
    if (any)
        args.push_back(cur);
    return args;
}

// The SYNOPSIS of a tool's page as it reads, one string a line: .B and .I words with blanks
// between them, the alternating fonts (.RI, .BR ...) run together, \c joining the next request.
std::vector<std::string> page_synopsis(const std::string &tool)
{
    std::ifstream page(std::string(MAN_DIR) + "/" + tool + ".1");
    std::vector<std::string> lines;
    std::string line, cur;
    // Here in turns true at the heading and stays so until the section ends; join carries a \c
    // from one request over to the next.
    bool in = false, join = false;
    while (std::getline(page, line)) {
        if (line == ".SH SYNOPSIS") {
            in = true;
            continue;
        }
        if (!in)
            continue;
        // A paragraph break ends the synopsis as the next heading does, so prose that follows it
        // in the section is not taken for usage.
        if (line.rfind(".SH", 0) == 0 || line == ".PP")
            break;
        // A line break ends one form of the command and starts the next, which is how a page gives
        // several synopsis lines.
        if (line == ".br") {
            lines.push_back(cur);
            cur.clear();
            continue;
        }
        size_t blank = line.find(' ');
        // For ".RI [ output ]" the blank is at 3, so the request is "RI" and the rest "[ output
        // ]". Without a blank, npos - 1 is still longer than any line, so the request is all that
        // follows the dot.
        std::string request = line.substr(1, blank - 1), rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        // A page writes the hyphen of an option as "\-", while the tool prints a plain "-".
        for (size_t at; (at = rest.find("\\-")) != std::string::npos;)
            rest.replace(at, 2, "-");
        // The \c counts only at the very end of the line, and it is cut off before the split so
        // that it does not stick to the last argument.
        bool next_join = rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "\\c") == 0;
        if (next_join)
            rest.resize(rest.size() - 2);
        std::string text;
        std::vector<std::string> args = roff_args(rest);
        // One-letter requests (.B, .I) keep a blank between their words; longer ones run them
        // together, so ".RI [ output ]" gives "[output]".
        for (size_t i = 0; i < args.size(); i++)
            text += (i > 0 && request.size() == 1 ? " " : "") + args[i];
        // A blank sets each request off from the one before, except at the start of a line or
        // after \c. The requests ".B modulus", ".I input" and ".RI [ output ]" thus build "modulus
        // input [output]".
        cur += (cur.empty() || join ? "" : " ") + text;
        join = next_join;
    }
    // The last form has no .br after it, so it is pushed here. A page that cannot be opened gives
    // one empty string, which then fails the comparison with the tool's usage text.
    lines.push_back(cur);
    return lines;
}

// Each tool's usage text names its synopsis as its page gives it, -h gives the same text, and
// the text ends by naming the page.
TEST(Usage, AgreesWithThePage)
{
    for (const std::string &tool : kTools) {
        SCOPED_TRACE(tool);
        std::string dir = make_temp_dir();
        RunResult help = run_tool(tool, {"--help"}, dir), h = run_tool(tool, {"-h"}, dir);
        // The folder can go before the checks, since they look only at the captured results.
        remove_tree(dir);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(h.out, help.out);
        EXPECT_EQ(h.status, 0);
        std::vector<std::string> synopsis = page_synopsis(tool);
        // The next line reads synopsis[0]. A failure here leaves the whole test, so the tools
        // after this one are not checked.
        ASSERT_FALSE(synopsis.empty());
        std::string want = "Usage: " + synopsis[0] + "\n";
        // Seven blanks, the width of "Usage: ", line the further forms up under the first.
        for (size_t i = 1; i < synopsis.size(); i++)
            want += "       " + synopsis[i] + "\n";
        EXPECT_EQ(help.out.substr(0, want.size()), want) << "the synopsis of " << tool << "(1)";
        std::string see = "See " + tool + "(1).\n";
        // The size is tested first because the subtraction is unsigned and would wrap round for a
        // text shorter than see.
        EXPECT_TRUE(help.out.size() > see.size() && help.out.compare(help.out.size() - see.size(), see.size(), see) == 0)
            << help.out;
    }
}

// One run of a tool through files and the same run through "-": the data bytes are the same,
// and the messages the file run printed on standard output come on standard error (the names
// p and o, of the input given as standard input and of the output, read "-" there).
struct PipeCase {
    std::string tool;
    // Written into the folder of each run. The names p and o are fixed by convention: check_pipe
    // feeds p to the pipe run and reads the file run's result from o, and as_piped translates just
    // these two names.
    std::vector<FileSpec> files;
    std::vector<std::string> file_args;
    std::vector<std::string> pipe_args;
    std::string in = "";  // the pipe run's standard input; p's content when empty
    // Expected of both runs alike.
    int status = 0;
};

std::string as_piped(std::string s)
{
    // Each pattern takes in the quotes or words around the name, because a bare p or o would also
    // match letters inside ordinary words.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"'p'", "'-'"}, {"'o'", "'-'"}, {"output to o)", "output to -)"}, {"viewplot o'", "viewplot -'"},
        {"viewplot -a o'", "viewplot -a -'"}, {"Output file = o\n", "Output file = -\n"}};
    for (const auto &n : names)
        for (size_t at; (at = s.find(n.first)) != std::string::npos;)
            s.replace(at, n.first.size(), n.second);
    return s;
}

std::string content_of(const std::vector<FileSpec> &files, const std::string &name)
{
    // Gives an empty string when the name is not listed, so a tool without an input file, such as
    // ringplot, is run with empty standard input.
    for (const FileSpec &f : files)
        if (f.name == name)
            return f.content;
    return "";
}

void check_pipe(const PipeCase &c)
{
    SCOPED_TRACE(c.tool + " through files and through '-'");
    // Separate folders keep the file run's output o out of the pipe run's sight.
    std::string a = make_temp_dir(), b = make_temp_dir();
    for (const FileSpec &f : c.files) {
        write_file(a + "/" + f.name, f.content);
        write_file(b + "/" + f.name, f.content);
    }
    std::string in = c.in.empty() ? content_of(c.files, "p") : c.in;
    // The file run gets c.in as well, because keyin and wavemaker read their answers from standard
    // input even when the output is a file.
    RunResult files = run_tool(c.tool, c.file_args, a, c.in);
    RunResult piped = run_tool(c.tool, c.pipe_args, b, in);
    // Has to be read before the folder is removed.
    std::string written = read_file(a + "/o");
    remove_tree(a);
    remove_tree(b);
    EXPECT_EQ(files.status, c.status);
    EXPECT_EQ(piped.status, c.status);
    // Comparing to a bool makes a mismatch print this one message instead of both contents, which
    // may be whole images.
    EXPECT_TRUE(piped.out == written) << "the data on standard output differ from the file";
    // Holds for error lines too: "(Writing output to o)" must come back as "(Writing output to
    // -)", with nothing lost or added around it.
    EXPECT_EQ(piped.err, as_piped(files.out));
}

// Tools whose result is printed take "-" as an input and print as they do for a file.
void check_printed(const PipeCase &c)
{
    SCOPED_TRACE(c.tool + " reading '-'");
    std::string a = make_temp_dir();
    for (const FileSpec &f : c.files)
        write_file(a + "/" + f.name, f.content);
    // Neither command line names an output, so both runs can share one folder.
    RunResult files = run_tool(c.tool, c.file_args, a);
    RunResult piped = run_tool(c.tool, c.pipe_args, a, content_of(c.files, "p"));
    remove_tree(a);
    EXPECT_EQ(files.status, c.status);
    EXPECT_EQ(piped.status, c.status);
    EXPECT_EQ(piped.out, as_piped(files.out));
    // Standard output carries the printed result and not a data file, so the messages stay there
    // with it, even in the case that ends with status 2.
    EXPECT_EQ(piped.err, "");
}

TEST(Pipes, SameBytesAsFiles)
{
    const std::string cpx = kCpx + "3 4\n1 0\n0 -2\n";
    const std::string vec = kReal + "0 1\n1 2\n";
    const std::string bare = "0 7\n1 8\n2 9\n";  // no header: a real vector, its first line kept
    // Longer than standard input's head is held in memory: the rest is read again from disk.
    std::string long_bare;
    for (int i = 0; i < 300000; i++)
        long_bare += std::to_string(i) + " " + std::to_string(i % 97) + ".25\n";
    const std::string m22 = kM22 + "0 0 4\n0 1 7\n1 0 2\n1 1 6\n";
    const std::vector<PipeCase> cases = {
        {"modulus", {{"p", cpx}}, {"p", "o"}, {"-"}},
        {"modulus", {{"p", cpx}}, {"p", "o"}, {"-", "-"}},
        {"modulus", {{"p", kCpx + "3 4\nx 1\n"}}, {"p", "o"}, {"-"}, "", 2},
        {"modulus", {{"p", "3 4\n"}}, {"p", "o"}, {"-"}, "", 1},
        {"inphase", {{"p", cpx}}, {"p", "o"}, {"-"}},
        {"quadrature", {{"p", cpx}}, {"p", "o"}, {"-", "-"}},
        {"complex", {{"p", vec}}, {"p", "o"}, {"-"}},
        {"complex", {{"p", bare}}, {"p", "o"}, {"-"}},
        {"complex", {{"p", long_bare}}, {"p", "o"}, {"-"}},
        {"complex", {{"p", "0 1\n" + std::string(600, '5') + "\n"}}, {"p", "o"}, {"-"}, "", 2},
        {"zipscale", {{"p", vec}, {"b", vec}}, {"p", "b", "o"}, {"-", "b"}},
        {"zipscale", {{"a", vec}, {"p", bare.substr(0, 8)}}, {"a", "p", "o"}, {"a", "-", "-"}},
        {"tensorize", {{"p", vec}, {"b", vec}}, {"p", "b", "o"}, {"-", "b"}},
        {"tensorize", {{"a", vec}, {"p", bare}}, {"a", "p", "o"}, {"a", "-", "-"}},
        {"tensorize", {{"p", bare}, {"b", vec}}, {"p", "b", "o"}, {"-", "b"}},
        {"pairup", {{"p", vec}, {"y", vec}}, {"p", "y", "o"}, {"-", "y"}},
        {"pairup", {{"x", vec}, {"p", bare}}, {"x", "p", "o"}, {"x", "-", "-"}},
        {"gridrecip", {{"p", m22}}, {"p", "o"}, {"-"}},
        {"gridrecip", {{"p", kM22 + "0 0 nan\n0 1 0\n1 0 0\n1 1 1\n"}}, {"p", "o"}, {"-"}},
        {"gridrecip", {{"p", kM22 + "0 0 1\n0 1 2\n1 0 2\n1 1 4\n"}}, {"p", "o"}, {"-"}, "", 2},
        {"gridslice", {{"p", kM23}}, {"-row", "2", "p", "o"}, {"-row", "2", "-"}},
        {"gridsplice", {{"p", kM23}, {"v", vec}}, {"p", "v", "-c", "o"}, {"-", "v", "-c"}},
        {"gridsplice", {{"p", vec}, {"v", vec}}, {"p", "v", "-r", "o"}, {"-", "v", "-r"}},
        {"gridsplice", {{"m", kM23}, {"p", kReal + "0 9\n5 8\n1 7\n"}}, {"m", "p", "-c", "o"}, {"m", "-", "-c", "-"},
         "", 2},
        {"gridpaint", {{"p", kM23}}, {"p", "o"}, {"-"}},
        {"gridpaint", {{"p", kM23}}, {"-color", "p", "o"}, {"-color", "-", "-"}},
        {"gridpaint", {{"p", kM23}}, {"-ascii", "p", "o"}, {"-ascii", "-"}},
        {"packlist", {{"p", "1.5 2\n3e2"}}, {"-c", "p", "o"}, {"-c", "-"}},
        {"packlist", {{"p", "0 1.5\n1 2\n"}}, {"-i", "p", "o"}, {"-i", "-", "-"}},
        {"unpacklist", {{"p", cpx}}, {"p", "o"}, {"-"}},
        {"unpacklist", {{"p", bare}}, {"p", "o"}, {"-"}},
        {"unpacklist", {{"p", long_bare}}, {"p", "o"}, {"-"}},
        {"ringplot", {}, {"o"}, {"-"}},
        {"keyin", {}, {"o"}, {"-"}, "v 2 r 1.5 x y z\n", 2},
        {"keyin", {}, {"o"}, {"-"}, "m 1 2 c 1 2 3 4\n"},
        {"wavemaker", {}, {"-n", "4", "-f", "1", "o"}, {"-n", "4", "-f", "1", "-"}},
        {"wavemaker", {}, {"-realvec", "o"}, {"-realvec", "-"}, "3 1\n"},
    };
    for (const PipeCase &c : cases)
        check_pipe(c);
    for (const PipeCase &c : std::vector<PipeCase>{
             {"innersum", {{"p", vec}, {"b", vec}}, {"p", "b"}, {"-", "b"}},
             {"hermsum", {{"a", kCpx + "1 2\n"}, {"p", kCpx + "3 4\n"}}, {"a", "p"}, {"a", "-"}},
             {"innersum", {{"p", vec + "1 x\n"}, {"b", vec + "1 1\n"}}, {"p", "b"}, {"-", "b"}, "", 2},
             {"gridvolume", {{"p", m22}}, {"p"}, {"-"}},
         })
        check_printed(c);
}

// The pipeline of the quick tour gives the bytes of the same steps through files.
TEST(Pipes, PacklistModulusUnpacklist)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/list.txt", "3\n-4\n0.5\n");
    // With -c the numbers become complex entries, the only kind modulus accepts; it then turns -4
    // into 4, so the result shows that the middle step did its work.
    RunResult pack = run_tool("packlist", {"-c", "list.txt", "-"}, dir);
    RunResult mod = run_tool("modulus", {"-", "-"}, dir, pack.out);
    // This step names an output file, so its messages come on standard output; the two before it
    // leave standard output to the data.
    RunResult unpack = run_tool("unpacklist", {"-", "vals.txt"}, dir, mod.out);
    EXPECT_EQ(pack.err, "\t(Writing output to -)\nRead 3 points\n");
    EXPECT_EQ(mod.err, "\t(Writing output to -)\n");
    EXPECT_EQ(unpack.out, "\t(Writing output to vals.txt)\nRead 3 points\n");
    // No status is negative, so the sum is 0 only when all three are.
    EXPECT_EQ(pack.status + mod.status + unpack.status, 0);
    EXPECT_EQ(read_file(dir + "/vals.txt"), "3.000000e+00\n4.000000e+00\n5.000000e-01\n");
    remove_tree(dir);
}

CLI_TABLE(StandardStreams)
{
    const std::string cpx = kCpx + "3 4\n";
    // The product of 3+4i with itself is (9 - 16) + 24i, hence -7 and 24; in the headerless row it
    // is 3 * 2 = 6. The refused row names no output file, so its error goes to standard error.
    std::vector<CliRow> rows = table("zipscale", {
        {"standard input fills one slot only", 1, {}, {"-", "-"}, "", {}, cpx,
         "ERROR zipscale: Standard input ('-') can fill one input slot only.\n"},
        // The output names a file: messages stay on standard output.
        {"an output name after the input -", 0, {{"b", cpx}}, {"-", "b", "o"}, "\t(Writing output to o)\n",
         {{"o", kCpx + "-7.000000e+00\t2.400000e+01\n"}}, cpx},
        {"a header warning of standard input waits for the output name", 0, {{"b", "0 2\n"}}, {"-", "b", "o"},
         "\nWARNING: File Type Tag not found as first tag. Unknown file type '-'.\nGuesing type is Real Vector.\n"
         "\nWARNING: File Type Tag not found as first tag. Unknown file type 'b'.\nGuesing type is Real Vector.\n"
         "\t(Writing output to o)\n",
         {{"o", kReal + "0\t6.000000e+00\n"}}, "0 3\n"},
    }, true);
    // The result of innersum is printed, so the refusal that zipscale sends to standard error
    // comes on standard output here.
    add_rows(rows, table("innersum", {
        {"standard input fills one slot only", 1, {}, {"-", "-"},
         "ERROR innersum: Standard input ('-') can fill one input slot only.\n", {}, cpx},
    }, true));
    add_rows(rows, table("modulus", {
        // A file named "-" is reached by another name for it.
        {"a file named -", 0, {{"-", cpx}}, {"./-", "o"}, "\t(Writing output to o)\n", {{"o", kReal + "0\t5.000000e+00\n"}}},
        // With the output on standard output, even a refusal goes to standard error.
        {"a refused standard input", 1, {}, {"-"}, "", {}, "0 1.5\n",
         "\nWARNING: File Type Tag not found as first tag. Unknown file type '-'.\nGuesing type is Real Vector.\n"
         "ERROR modulus: Input file is not Complex.\n"},
    }, true));
    // Empty input counts as a headerless real vector without entries, so the result is the type
    // line alone.
    add_rows(rows, table("complex", {
        // Warnings that are no error on the data leave the status 0.
        {"a headerless standard input is a warning only", 0, {}, {"-"}, kCpx + "1.500000e+00\t0.0\n", {}, "0 1.5\n",
         "\nWARNING: File Type Tag not found as first tag. Unknown file type '-'.\nGuesing type is Real Vector.\n"
         "\t(Writing output to -)\n"},
        {"an empty standard input", 0, {}, {"-"}, kCpx, {}, "",
         "\nWARNING: File Type Tag not found as first tag. Unknown file type '-'.\nGuesing type is Real Vector.\n"
         "\t(Writing output to -)\n"},
    }, true));
    // The values 1 to 6 are spread over 0 to 255, so 2 becomes (2 - 1) / (6 - 1) * 255 = 51. The
    // image gives its width first, "3 2" for a Matrix[2,3].
    add_rows(rows, table("gridpaint", {
        // The extremes are a message, not part of the image.
        {"the extremes go to standard error", 0, {{"m", kM23}}, {"-ascii", "m", "-"},
         "P2\n# Creator: Tally-Works version 1.1\n3 2\n255\n0 51 102 153 204 255 \n", {}, "",
         "\t(Writing output to -)\nMax=6.000000, Min=1.000000\n"},
    }, true));
    return rows;
}

// Standard output that takes nothing: full, closed, or a pipe whose reader is gone. The data are
// lost, so the run fails with an error line on standard error.
TEST(Pipes, StandardOutputThatTakesNothing)
{
    std::string dir = make_temp_dir();
    write_file(dir + "/p", kCpx + "3 4\n");
    const std::string err = "\t(Writing output to -)\nERROR modulus: Can't write output file '-'.\n";
    for (Stdout to : {Stdout::kFull, Stdout::kClosed}) {
        RunResult r = run_tool("modulus", {"p", "-"}, dir, "", to);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, err);
    }

    // The Stdout modes of run_tool do not include a pipe without a reader, so this run is forked
    // by hand.
    int data[2], messages[2];
    ASSERT_EQ(pipe(data), 0);
    ASSERT_EQ(pipe(messages), 0);
    // Closing it ahead of the fork keeps the read end out of the child too; a copy there would
    // still count as a reader.
    close(data[0]);  // the reader has gone before the first byte
    std::string big = kCpx;
    // The result for 20000 entries is some 369 kB, against a single data line in the runs above.
    for (int k = 0; k < 20000; k++)
        big += "3 4\n";
    write_file(dir + "/big", big);
    pid_t pid = fork();
    if (pid == 0) {
        // Leaving with _exit skips the exit handlers and stream buffers copied from the test
        // process. The codes 125 and 126 cannot be mistaken for the expected 1.
        if (chdir(dir.c_str()) != 0)
            _exit(125);
        dup2(data[1], 1);
        dup2(messages[1], 2);
        std::string exe = std::string(TOOL_DIR) + "/modulus";
        execl(exe.c_str(), "modulus", "big", "-", static_cast<char *>(nullptr));
        _exit(126);
    }
    close(data[1]);
    // While the parent holds this write end open, the read loop below would never see the end of
    // the messages.
    close(messages[1]);
    std::string said;
    char buf[256];
    // The messages are drained before waitpid, since a child blocked on a full pipe would never
    // exit.
    for (ssize_t n; (n = read(messages[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<size_t>(n));
    close(messages[0]);
    int ws = 0;
    waitpid(pid, &ws, 0);
    // By default SIGPIPE kills a process that writes to a pipe without a reader; the tool has to
    // outlive it to print its error line.
    EXPECT_TRUE(WIFEXITED(ws)) << "ended by a signal";
    // WEXITSTATUS has a meaning only after a normal exit, so -1 takes its place otherwise.
    EXPECT_EQ(WIFEXITED(ws) ? WEXITSTATUS(ws) : -1, 1);
    EXPECT_EQ(said, err);
    remove_tree(dir);
}

}  // namespace
