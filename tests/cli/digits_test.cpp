// Rows: each tool that formats numbers, run without --digits and at N = 1, 7, 12 and 17.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli.h"

namespace {

const std::string kCpx = "!<Type> Complex Vector </Type>\n";
const std::string kReal = "!<Type> Real, Vector </Type>\n";
const std::string kM22 = "!<Type> Real, Matrix[2,2] </Type>\n";
const std::string kC = kCpx + "0.1 0\n3 4\n";
const std::string kR = kReal + "0 0.1\n1 -2.5\n2 3\n";
const std::string kDiag = kM22 + "0 0 3\n0 1 0\n1 0 0\n1 1 10\n";
const std::string kTenth = kM22 + "0 0 0.1\n0 1 0\n1 0 0\n1 1 3\n";

// A text where each {e x}, {f x} and {g x} is the value x (a decimal that reads as the double
// meant) as printf writes it: "%e", "%f" and "%g" without digits asked for, "%.(N-1)e",
// "%.(N-1)e" and "%.Ng" with N of them.
std::string expand(const std::string &text, int digits)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t open = text.find('{', at);
        if (open == std::string::npos) {
            out += text.substr(at);
            break;
        }
        size_t close = text.find('}', open);
        out += text.substr(at, open - at);
        char style = text[open + 1];
        double v = std::strtod(text.substr(open + 3, close - open - 3).c_str(), nullptr);
        char buf[400];
        if (digits == 0)
            std::snprintf(buf, sizeof buf, style == 'e' ? "%e" : style == 'f' ? "%f" : "%g", v);
        else if (style == 'g')
            std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        else
            std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
        out += buf;
        at = close + 1;
    }
    return out;
}

// One run of a tool: its files, its arguments, its standard input and what it writes, with
// values in braces (expand).
struct DigitsRun {
    std::string tool;
    std::vector<FileSpec> files;
    std::vector<std::string> args;
    std::string out;
    std::vector<FileSpec> expect;
    std::string in = "";
};

// The values are the doubles the tools work out: 0.1 * 3 is 0.30000000000000004, and the dot
// product's terms add up to 15.26 exactly as doubles add.
const std::vector<DigitsRun> kRuns = {
    {"modulus", {{"c.cpx", kC}}, {"c.cpx"}, "\t(Writing output to c.mag)\n",
     {{"c.mag", kReal + "0\t{e 0.1}\n1\t{e 5}\n"}}},
    {"inphase", {{"c.cpx", kC}}, {"c.cpx", "o"}, "\t(Writing output to o)\n", {{"o", kReal + "0\t{e 0.1}\n1\t{e 3}\n"}}},
    {"quadrature", {{"c.cpx", kC}}, {"c.cpx", "o"}, "\t(Writing output to o)\n",
     {{"o", kReal + "0\t{e 0}\n1\t{e 4}\n"}}},
    {"complex", {{"r.vec", kR}}, {"r.vec", "o"}, "\t(Writing output to o)\n",
     {{"o", kCpx + "{e 0.1}\t0.0\n{e -2.5}\t0.0\n{e 3}\t0.0\n"}}},
    {"zipscale", {{"r.vec", kR}}, {"r.vec", "r.vec", "o"}, "\t(Writing output to o)\n",
     {{"o", kReal + "0\t{e 0.010000000000000002}\n1\t{e 6.25}\n2\t{e 9}\n"}}},
    {"innersum", {{"r.vec", kR}}, {"r.vec", "r.vec"}, "\n Dot Product = {f 15.26}\n\n", {}},
    {"hermsum", {{"c.cpx", kC}}, {"c.cpx", "c.cpx"}, "\n Dot Product = ({e 25.01}, {e 0})\n\n", {}},
    {"tensorize", {{"r.vec", kR}}, {"r.vec", "r.vec", "o"}, "\t(Writing output to o)\n",
     {{"o", "!<Type> Real, Matrix[3,3] </Type>\n0 0\t{e 0.010000000000000002}\n0 1\t{e -0.25}\n"
            "0 2\t{e 0.30000000000000004}\n1 0\t{e -0.25}\n1 1\t{e 6.25}\n1 2\t{e -7.5}\n"
            "2 0\t{e 0.30000000000000004}\n2 1\t{e -7.5}\n2 2\t{e 9}\n"}}},
    {"pairup", {{"r.vec", kR}}, {"r.vec", "r.vec", "o"}, "\t(Writing output to o)\n",
     {{"o", kReal + "{e 0.1} {e 0.1}\n{e -2.5} {e -2.5}\n{e 3} {e 3}\n"}}},
    {"gridrecip", {{"m.mat", kDiag}}, {"m.mat", "o"}, "\t(Writing output to o)\n",
     {{"o", kM22 + "0 0\t{e 0.33333333333333331}\n0 1\t{e 0}\n1 0\t{e 0}\n1 1\t{e 0.1}\n"}}},
    {"gridvolume", {{"m.mat", kTenth}}, {"m.mat"}, "\nDeterminant = {e 0.30000000000000004}\n\n", {}},
    {"gridslice", {{"m.mat", kTenth}}, {"m.mat", "-row", "1", "o"}, "\t(Writing output to o)\n",
     {{"o", kReal + "0\t{e 0.1}\n1\t{e 0}\n"}}},
    {"gridsplice", {{"m.mat", kDiag}, {"w.vec", kReal + "0 0.1\n1 7\n"}}, {"m.mat", "w.vec", "-row", "1", "o"},
     "\t(Writing output to 'o' (3 x 2).)\n",
     {{"o", "!<Type> Real, Matrix[3,2] </Type>\n0 0\t{e 0.1}\n0 1\t{e 7}\n1 0\t{e 3}\n1 1\t{e 0}\n2 0\t{e 0}\n"
            "2 1\t{e 10}\n"}}},
    {"packlist", {{"l", "0.1 -2.5 3 1234567\n"}}, {"l", "o"}, "\t(Writing output to o)\nRead 4 points\n",
     {{"o", kReal + "0 \t{g 0.1}\n1 \t{g -2.5}\n2 \t{g 3}\n3 \t{g 1234567}\n"}}},
    {"keyin", {}, {"o"},
     "\nKey-In:\nCreate a Vector or Matrix ?  (answer: v or m) ? Vector Length (n) ? Real or Complex ? (answer: r or "
     "c) ? \nI will now ask for the numbers to fill your vector.\nThis will be a real vector, so for each entry, "
     "respond with a\n real number. (ex. 3.14)\n Enter V[0] ?  Enter V[1] ? \t(Writing output to o)\n",
     {{"o", kReal + "0\t{g 0.1}\n1\t{g 1234567}\n"}}, "v\n2\nr\n0.1\n1234567\n"},
    {"wavemaker", {}, {"-realvec", "-n", "2", "-freq", "0.25", "o"},
     "\n----------------------------------------------------------\nWavemaker - This utility produces a sinusoidal "
     "vector file.\n----------------------------------------------------------\n\nFrequency   = 0.250000\n"
     "Nsamples    = 2\nProducing indexed real data. (Plot as 'viewplot o')\nOutput file = o\n\n",
     {{"o", "! <Type> Real Vector </Type>\n0\t{f 0}\n1\t{f 0.70710678125906257}\n"}}},
};

// Every run at `digits` (0: none asked for), the option given as `how` says: "option" before the
// arguments, "joined" after them, or "none".
std::vector<CliRow> at_digits(int digits, const std::string &how)
{
    std::vector<CliRow> rows;
    for (const DigitsRun &run : kRuns) {
        std::vector<std::string> args = run.args;
        if (how == "option")
            args.insert(args.begin(), {"--digits", std::to_string(digits)});
        else if (how == "joined")
            args.push_back("--digits=" + std::to_string(digits));
        std::vector<FileSpec> expect;
        for (const FileSpec &e : run.expect)
            expect.push_back({e.name, expand(e.content, digits)});
        add_rows(rows, table(run.tool, {{how + " " + std::to_string(digits), 0, run.files, args,
                                         expand(run.out, digits), expect, run.in}}, true));
    }
    return rows;
}

// Without the option, and at every precision, every tool writes the values printf writes.
CLI_TABLE(Digits)
{
    std::vector<CliRow> rows = at_digits(0, "none");
    for (int digits : {1, 12, 17})
        add_rows(rows, at_digits(digits, "option"));
    add_rows(rows, at_digits(12, "joined"));
    return rows;
}

// The bytes of a run at seven digits are the default's for every tool that writes "%e"; the
// "%g" and "%f" tools give seven digits in their own style.
TEST(DigitsSeven, SameBytesAsTheDefaultForE)
{
    for (const DigitsRun &run : kRuns) {
        SCOPED_TRACE(run.tool);
        bool e_only = run.out.find("{f") == std::string::npos && run.out.find("{g") == std::string::npos &&
                      (run.expect.empty() || (run.expect[0].content.find("{f") == std::string::npos &&
                                              run.expect[0].content.find("{g") == std::string::npos));
        std::vector<std::string> args = run.args;
        args.insert(args.begin(), {"--digits", "7"});
        std::vector<FileSpec> expect;
        for (const FileSpec &e : run.expect)
            expect.push_back({e.name, expand(e.content, e_only ? 0 : 7)});
        run_case(run.tool, {"seven", 0, run.files, args, expand(run.out, e_only ? 0 : 7), expect, run.in});
    }
}

// The ring plot's samples, worked out as the tool works them out.
std::string ringplot_text(int digits)
{
    std::string text = "!<Type> Complex Vector </Type>\ncolor = blue\n";
    double angle = 0.0;
    char line[100];
    do {
        std::snprintf(line, sizeof line, "%.*e\t%.*e\n", digits - 1, std::cos(angle), digits - 1, std::sin(angle));
        text += line;
        angle += 6.28 / 100;
    } while (angle < 6.3);
    return text + "color = fuchsia\n";
}

TEST(DigitsRingplot, SamplesAtEveryPrecision)
{
    for (int digits : {1, 7, 12, 17})
        run_case("ringplot", {"digits", 0, {}, {"--digits", std::to_string(digits), "o"}, "\t(Writing output to o)\n",
                              {{"o", ringplot_text(digits)}}});
}

// The variable in the environment of the tools run while it lives.
struct DigitsVariable {
    explicit DigitsVariable(const char *value) { setenv("TALLY_DIGITS", value, 1); }
    ~DigitsVariable() { unsetenv("TALLY_DIGITS"); }
};

// TALLY_DIGITS does what the option does; the option wins over it.
TEST(DigitsVariable, AsTheOptionAndTheOptionWins)
{
    DigitsRun modulus = kRuns[0], wave = kRuns.back();
    for (const DigitsRun &run : {modulus, wave}) {
        SCOPED_TRACE(run.tool);
        std::vector<FileSpec> at12, at3;
        for (const FileSpec &e : run.expect) {
            at12.push_back({e.name, expand(e.content, 12)});
            at3.push_back({e.name, expand(e.content, 3)});
        }
        DigitsVariable twelve("12");
        run_case(run.tool, {"variable", 0, run.files, run.args, expand(run.out, 12), at12, run.in});
        std::vector<std::string> args = run.args;
        args.insert(args.begin(), "--digits=3");
        run_case(run.tool, {"option wins", 0, run.files, args, expand(run.out, 3), at3, run.in});
        DigitsVariable empty("");
        run_case(run.tool, {"empty is unset", 0, run.files, run.args, expand(run.out, 0),
                            {{run.expect[0].name, expand(run.expect[0].content, 0)}}, run.in});
    }
}

TEST(DigitsVariable, ABadValueIsFatalUnlessTheOptionIsGiven)
{
    for (const char *bad : {"0", "18", "x", "7x", " 7", "-3", "+5", "99999999999"}) {
        SCOPED_TRACE(bad);
        DigitsVariable variable(bad);
        std::string m = std::string("Bad TALLY_DIGITS value '") + bad + "' (1 to 17).\n";
        run_case("modulus", {"bad", 1, {{"c.cpx", kC}}, {"c.cpx"}, "ERROR modulus: " + m, {{"c.mag", kAbsent}}});
        run_case("innersum", {"bad", 1, {{"r.vec", kR}}, {"r.vec", "r.vec"}, "ERROR innersum: " + m});
        run_case("keyin", {"bad before the questions", 1, {}, {"o"}, "ERROR keyin: " + m, {{"o", kAbsent}}});
        run_case("wavemaker", {"bad", 1, {}, {"-n", "2", "-f", "1", "o"}, "ERROR wavemaker: " + m, {{"o", kAbsent}}});
        run_case("complex", {"the option wins", 0, {{"r.vec", kR}}, {"--digits", "2", "r.vec", "o"},
                             "\t(Writing output to o)\n", {{"o", expand(kCpx + "{e 0.1}\t0.0\n{e -2.5}\t0.0\n{e 3}\t0.0\n", 2)}}});
        // Tools that format no value leave it alone.
        run_case("unpacklist", {"left alone", 0, {{"r.vec", kR}}, {"r.vec", "o"},
                                "\t(Writing output to o)\nRead 3 points\n", {{"o", "0.1\n-2.5\n3\n"}}});
    }
}

// --digits is a whole argument taken before anything else; a bad number ends the run.
CLI_TABLE(DigitsOption)
{
    const std::string bad = "ERROR modulus: Bad number of digits '";
    std::vector<CliRow> rows = table("modulus", {
        {"0", 1, {{"c.cpx", kC}}, {"--digits", "0", "c.cpx"}, bad + "0' (--digits takes 1 to 17).\n", {{"c.mag", kAbsent}}},
        {"18", 1, {{"c.cpx", kC}}, {"c.cpx", "--digits", "18"}, bad + "18' (--digits takes 1 to 17).\n", {{"c.mag", kAbsent}}},
        {"x", 1, {{"c.cpx", kC}}, {"--digits=x", "c.cpx"}, bad + "x' (--digits takes 1 to 17).\n"},
        {"empty", 1, {{"c.cpx", kC}}, {"--digits=", "c.cpx"}, bad + "' (--digits takes 1 to 17).\n"},
        {"a sign", 1, {{"c.cpx", kC}}, {"--digits", "+7", "c.cpx"}, bad + "+7' (--digits takes 1 to 17).\n"},
        {"7.0", 1, {{"c.cpx", kC}}, {"--digits", "7.0", "c.cpx"}, bad + "7.0' (--digits takes 1 to 17).\n"},
        {"the next argument is the number, whatever it is", 1, {{"c.cpx", kC}}, {"--digits", "--help"},
         bad + "--help' (--digits takes 1 to 17).\n"},
        {"no number at the end", 1, {{"c.cpx", kC}}, {"c.cpx", "--digits"},
         "ERROR modulus: --digits needs a number of digits (1 to 17).\n", {{"c.mag", kAbsent}}},
        {"no prefix", 1, {{"c.cpx", kC}}, {"--digit", "7", "c.cpx"}, "ERROR modulus: Unknown command-line option --digit\n"},
        {"no longer word", 1, {{"c.cpx", kC}}, {"--digits7", "c.cpx"}, "ERROR modulus: Unknown command-line option --digits7\n"},
        {"the last one given wins", 0, {{"c.cpx", kC}}, {"--digits", "3", "c.cpx", "--digits=2"},
         "\t(Writing output to c.mag)\n", {{"c.mag", kReal + "0\t1.0e-01\n1\t5.0e+00\n"}}},
        {"leading zero", 0, {{"c.cpx", kC}}, {"--digits", "02", "c.cpx"},
         "\t(Writing output to c.mag)\n", {{"c.mag", kReal + "0\t1.0e-01\n1\t5.0e+00\n"}}},
    }, true);
    add_rows(rows, table("wavemaker", {
        {"bad", 1, {}, {"--digits", "0", "o"}, "ERROR wavemaker: Bad number of digits '0' (--digits takes 1 to 17).\n",
         {{"o", kAbsent}}},
        {"missing", 1, {}, {"o", "--digits"}, "ERROR wavemaker: --digits needs a number of digits (1 to 17).\n",
         {{"o", kAbsent}}},
    }, true));
    // A determinant beyond a double's range keeps its exponent at any precision: the product
    // 1e200 * 3e200 of the two doubles is 2.99999999999999981...e+400.
    const std::string wide = kM22 + "0 0 1e200\n0 1 0\n1 0 0\n1 1 3e200\n";
    add_rows(rows, table("gridvolume", {
        {"wide at 17", 0, {{"m.mat", wide}}, {"--digits", "17", "m.mat"}, "\nDeterminant = 2.9999999999999998e+400\n\n"},
        {"wide at 3", 0, {{"m.mat", wide}}, {"--digits=3", "m.mat"}, "\nDeterminant = 3.00e+400\n\n"},
        {"wide at 1", 0, {{"m.mat", wide}}, {"--digits=1", "m.mat"}, "\nDeterminant = 3e+400\n\n"},
    }, true));
    // Tools that format no value take no such option.
    add_rows(rows, table("unpacklist", {
        {"not an option here", 1, {{"r.vec", kR}}, {"--digits", "3", "r.vec"},
         "ERROR unpacklist: Unknown command-line option --digits\n"},
    }, true));
    add_rows(rows, table("gridpaint", {
        {"not an option here", 1, {{"m.mat", kDiag}}, {"m.mat", "--digits=3"},
         "ERROR gridpaint: Unknown command-line option --digits=3\n"},
    }, true));
    return rows;
}

// Reads every value of a data file's lines back: the words after the indices.
std::vector<double> values_of(const std::string &text, int skip)
{
    std::vector<double> values;
    size_t at = text.find('\n') + 1;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        char *p = &line[0];
        for (int i = 0; i < skip; i++)
            std::strtol(p, &p, 10);
        for (char *q; (void)(q = p), true;) {
            double v = std::strtod(p, &q);
            if (q == p)
                break;
            values.push_back(v);
            p = q;
        }
        at = end + 1;
    }
    return values;
}

// At 17 digits a chain of the tools carries every bit of every value.
TEST(DigitsSeventeen, RoundTripThroughTheTools)
{
    std::vector<double> want = {0.1, -1.0 / 3, 5e-324, -2.2250738585072014e-308, 1.7976931348623157e308, -0.0,
                                6.02214076e23, 0.30000000000000004, 123456789.12345679, -1e-300};
    std::string list;
    char word[64];
    for (double v : want) {
        std::snprintf(word, sizeof word, "%.17g ", v);
        list += word;
    }
    std::string dir = make_temp_dir();
    write_file(dir + "/l", list);
    DigitsVariable all("17");
    std::vector<std::vector<std::string>> chain = {{"packlist", "l", "r.vec"},   {"complex", "r.vec", "c.cpx"},
                                                   {"modulus", "c.cpx", "m.mag"}, {"inphase", "c.cpx", "i.re"},
                                                   {"packlist", "-c", "l", "z.cpx"}};
    for (const std::vector<std::string> &step : chain) {
        RunResult r = run_tool(step[0], {step.begin() + 1, step.end()}, dir);
        ASSERT_EQ(r.status, 0) << step[0] << r.out;
    }
    std::vector<double> packed = values_of(read_file(dir + "/r.vec"), 1), re = values_of(read_file(dir + "/i.re"), 1),
                        mag = values_of(read_file(dir + "/m.mag"), 1), cpx = values_of(read_file(dir + "/c.cpx"), 0);
    ASSERT_EQ(packed.size(), want.size());
    ASSERT_EQ(re.size(), want.size());
    ASSERT_EQ(mag.size(), want.size());
    ASSERT_EQ(cpx.size(), 2 * want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(i);
        // The bits, the sign of a zero included.
        EXPECT_EQ(std::signbit(packed[i]), std::signbit(want[i]));
        EXPECT_EQ(packed[i], want[i]);
        EXPECT_EQ(re[i], want[i]);
        EXPECT_EQ(std::signbit(re[i]), std::signbit(want[i]));
        EXPECT_EQ(cpx[2 * i], want[i]);
        EXPECT_EQ(mag[i], std::fabs(want[i]));
    }
    remove_tree(dir);
}

// The streaming tools keep their threads and their pieces at any precision: the same bytes at
// every thread count, a NaN's sign and a zero's sign included.
TEST(DigitsThreads, SameBytesAtEveryThreadCount)
{
    std::string c = kCpx, r = kReal, list;
    char line[128];
    for (int i = 0; i < 4000; i++) {
        double x = std::ldexp(std::sin(i * 1.7) * 1e6, i % 90 - 45), y = i % 97 == 0 ? -0.0 : std::cos(i * 0.3);
        std::snprintf(line, sizeof line, "%.17g %s\n", x, i % 101 == 0 ? "-nan" : i % 103 == 0 ? "inf" : "0.25");
        c += line;
        std::snprintf(line, sizeof line, "%d %.9g\n", i, i % 89 == 0 ? y : x);
        r += line;
        std::snprintf(line, sizeof line, "%.11g ", x);
        list += line;
    }
    const std::vector<DigitsRun> runs = {
        {"modulus", {{"c.cpx", c}}, {"--digits", "17", "c.cpx", "o"}, "", {}},
        {"inphase", {{"c.cpx", c}}, {"--digits", "12", "c.cpx", "o"}, "", {}},
        {"complex", {{"r.vec", r}}, {"--digits", "17", "r.vec", "o"}, "", {}},
        {"zipscale", {{"r.vec", r}}, {"--digits=17", "r.vec", "r.vec", "o"}, "", {}},
        {"pairup", {{"r.vec", r}}, {"--digits", "5", "r.vec", "r.vec", "o"}, "", {}},
        {"packlist", {{"l", list}}, {"--digits", "12", "l", "o"}, "", {}},
    };
    for (const DigitsRun &run : runs) {
        SCOPED_TRACE(run.tool);
        std::string first;
        for (int threads : {1, 2, 3, 7, 16}) {
            PieceSettings pieces(threads, 4096);
            std::string dir = make_temp_dir();
            for (const FileSpec &f : run.files)
                write_file(dir + "/" + f.name, f.content);
            RunResult got = run_tool(run.tool, run.args, dir);
            std::string out = read_file(dir + "/o");
            remove_tree(dir);
            EXPECT_EQ(got.status, 0) << threads;
            if (threads == 1)
                first = out;
            else
                EXPECT_TRUE(out == first) << run.tool << " differs at " << threads << " threads";
        }
        EXPECT_GT(first.size(), 40000u);
    }
}

// gridrecip's inverse of its inverse is the matrix, to the last bits, once the inverse keeps them.
TEST(DigitsSeventeen, InverseOfTheInverse)
{
    const int n = 12;
    std::string m = "!<Type> Real, Matrix[" + std::to_string(n) + "," + std::to_string(n) + "] </Type>\n";
    std::vector<double> a(n * n);
    char line[80];
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            a[i * n + j] = (i == j ? n : 0) + std::sin(i * 7.0 + j * 3.0);
            std::snprintf(line, sizeof line, "%d %d %.17g\n", i, j, a[i * n + j]);
            m += line;
        }
    auto worst = [&](const char *digits) {
        std::string dir = make_temp_dir();
        write_file(dir + "/a.mat", m);
        EXPECT_EQ(run_tool("gridrecip", {"--digits", digits, "a.mat", "b.mat"}, dir).status, 0);
        EXPECT_EQ(run_tool("gridrecip", {"--digits", digits, "b.mat", "c.mat"}, dir).status, 0);
        std::vector<double> c = values_of(read_file(dir + "/c.mat"), 2);
        remove_tree(dir);
        double w = 0;
        for (int k = 0; k < n * n && k < static_cast<int>(c.size()); k++)
            w = std::fmax(w, std::fabs(c[k] - a[k]) / n);
        EXPECT_EQ(c.size(), a.size());
        return w;
    };
    EXPECT_LT(worst("17"), 1e-14);
    // Seven digits lose the rest: the check sees the difference.
    EXPECT_GT(worst("7"), 1e-9);
}

}  // namespace
