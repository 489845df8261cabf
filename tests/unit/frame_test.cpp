#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame.h"
#include "base/messages.h"
#include "tempdir.h"

namespace {

// Runs a test inside a fresh folder, so that relative names mean files of the test only.
class InTempDir : public testing::Test {
  protected:
    TempDir dir_;
    std::string old_;
    void SetUp() override
    {
        char buf[4096];
        // If getcwd fails, the root folder stands in, so TearDown still has a folder to go back
        // to.
        old_ = getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(chdir(dir_.path.c_str()), 0);
    }
    void TearDown() override
    {
        // A walk holds the messages back until its output is named; a test's walk ends here.
        messages_to_stdout();
        // The fixture object, and dir_ with it, is destroyed only after TearDown, so the process
        // has left the folder by then.
        ASSERT_EQ(chdir(old_.c_str()), 0);
    }
};

const std::string kCpx = "!<Type> Complex Vector </Type>\n3 4\n";

using FrameWalk = InTempDir;

TEST_F(FrameWalk, ClassifiesEachArgument)
{
    struct Row {
        const char *name;
        int inputs;
        bool output, guard_late;
        std::vector<std::string> args;
        std::vector<ArgKind> kinds;
    };
    // One character of the buffer goes to the terminating null: kNameSize - 1 characters fit,
    // kNameSize do not.
    const std::string fits(kNameSize - 1, 'n'), too_long(kNameSize, 'n');
    const std::vector<Row> rows = {
        {"options anywhere, names fill the slots", 1, true, false, {"-v", "a", "-x", "b", "c"},
         {ARG_OPTION, ARG_INPUT, ARG_OPTION, ARG_OUTPUT, ARG_EXTRA}},
        {"no output slot", 1, false, false, {"a", "b"}, {ARG_INPUT, ARG_EXTRA}},
        {"output equals the input", 1, true, false, {"a", "a"}, {ARG_INPUT, ARG_OUTPUT_IS_INPUT}},
        {"output equals the second input", 2, true, false, {"a", "b", "b"},
         {ARG_INPUT, ARG_INPUT, ARG_OUTPUT_IS_INPUT}},
        {"output equals the first of two", 2, true, false, {"a", "b", "a"},
         {ARG_INPUT, ARG_INPUT, ARG_OUTPUT_IS_INPUT}},
        {"guard after the walk", 2, true, true, {"a", "b", "a"}, {ARG_INPUT, ARG_INPUT, ARG_OUTPUT}},
        // Name buffers hold 998 characters.
        {"998 characters fit", 1, true, false, {fits, fits + ".x"}, {ARG_INPUT, ARG_TOO_LONG}},
        {"999 characters do not", 1, true, false, {too_long}, {ARG_TOO_LONG}},
        {"a surplus name is surplus whatever its length", 1, false, false, {"a", too_long},
         {ARG_INPUT, ARG_EXTRA}},
    };
    // None of these names exists in the fresh folder, so the inputs are held without a stream and
    // nothing needs closing. It also means that "a" given twice must be caught by its name alone.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Frame f;
        frame_init(&f, "t", r.inputs, r.output);
        f.guard_after_walk = r.guard_late;
        // The loop below indexes kinds by the position in args, so unequal lengths must stop the
        // test first.
        ASSERT_EQ(r.args.size(), r.kinds.size());
        for (size_t i = 0; i < r.args.size(); i++)
            EXPECT_EQ(frame_next(&f, r.args[i].c_str()), r.kinds[i]) << "argument " << i;
    }
}

// A set-up sets each of its rules, and only those it names.
TEST_F(FrameWalk, SetUpSetsWhatItNames)
{
    struct Row {
        FrameSetup setup;
        bool plain, twice, late, no_numbers;
        const char *missing;
    } rows[] = {
        {{"a", kOneInput, kOutputSlot, "use", "help"}, false, false, false, false,
         "No input file on command line."},
        {{"b", kOneInput, kOutputSlot, "use", "help", nullptr, kPlainInput}, true, false, false, false,
         "No input file on command line."},
        {{"c", kTwoInputs, kOutputSlot, "use", "help", "Missing.", kReadsTwice}, false, true, false, false,
         "Missing."},
        {{"d", kTwoInputs, kNoOutputSlot, "use", "help", "Missing.", kGuardAfterWalk}, false, false, true,
         false, "Missing."},
        {{"e", kOneInput, kOutputSlot, "use", "help", nullptr, kWritesNoNumbers}, false, false, false, true,
         "No input file on command line."},
        {{"f", kTwoInputs, kOutputSlot, "use", "help", nullptr,
          kPlainInput | kReadsTwice | kGuardAfterWalk | kWritesNoNumbers},
         true, true, true, true, "No input file on command line."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.setup.tool);
        Frame f;
        frame_init(&f, r.setup);
        EXPECT_STREQ(f.tool, r.setup.tool);
        EXPECT_EQ(f.inputs, r.setup.inputs);
        EXPECT_EQ(f.has_output, r.setup.has_output);
        EXPECT_STREQ(f.usage, "use");
        EXPECT_STREQ(f.help, "help");
        EXPECT_STREQ(f.missing_text, r.missing);
        EXPECT_EQ(f.plain_input, r.plain);
        EXPECT_EQ(f.reads_twice, r.twice);
        EXPECT_EQ(f.guard_after_walk, r.late);
        EXPECT_EQ(f.writes_no_numbers, r.no_numbers);
        EXPECT_EQ(f.names, 0);
    }
}

TEST_F(FrameWalk, OpensAnInputTheMomentItsNameIsSeen)
{
    dir_.file("sig.cpx", kCpx);
    Frame f;
    frame_init(&f, "t", 1, true);
    ASSERT_EQ(frame_next(&f, "sig.cpx"), ARG_INPUT);
    // An assertion that stops the test, because the fclose at the end needs a real stream.
    ASSERT_NE(f.input[0]->fp, nullptr);
    EXPECT_EQ(f.input[0]->dtype, 'C');
    EXPECT_STREQ(f.input_name[0], "sig.cpx");
    // A missing input is held without a stream and reported later by the tool.
    ASSERT_EQ(frame_next(&f, "out"), ARG_OUTPUT);
    // A second frame is needed: the only input slot of f is taken, so "missing" would land in its
    // output slot or beyond.
    Frame g;
    frame_init(&g, "t", 1, true);
    ASSERT_EQ(frame_next(&g, "missing"), ARG_INPUT);
    EXPECT_EQ(g.input[0]->fp, nullptr);
    std::fclose(f.input[0]->fp);
}

// The same file under another name is an input too.
TEST_F(FrameWalk, GuardSeesTheSameFileUnderOtherNames)
{
    // Both files hold the same bytes, so a guard that compared contents would wrongly match "b"
    // below.
    dir_.file("a", kCpx);
    dir_.file("b", kCpx);
    ASSERT_EQ(link("a", "hard"), 0);
    ASSERT_EQ(symlink("a", "soft"), 0);
    ASSERT_EQ(symlink("none", "dangling"), 0);
    Frame f;
    frame_init(&f, "t", 1, true);
    ASSERT_EQ(frame_next(&f, "a"), ARG_INPUT);
    // The last name climbs out of the folder and back in. Dropping five characters removes a
    // leading "/tmp/": "/tmp/abc" gives "../abc/a". This relies on the folder lying directly under
    // a parent path of that length.
    const std::vector<std::string> same_names = {"a", "./a", dir_.path + "/a", "hard", "soft",
                                                 "../" + dir_.path.substr(5) + "/a"};
    for (const std::string &same : same_names)
        EXPECT_TRUE(frame_is_input(&f, same.c_str())) << same;
    // "none" and "dangling" lead to no file, and "a/" does not resolve because a trailing slash
    // asks for a folder.
    for (const char *other : {"b", "none", "dangling", "a/"})
        EXPECT_FALSE(frame_is_input(&f, other)) << other;
    ASSERT_EQ(frame_next(&f, "soft"), ARG_OUTPUT_IS_INPUT);
    std::fclose(f.input[0]->fp);
}

TEST_F(FrameWalk, DefaultNames)
{
    struct Row {
        std::string input;
        const char *suffix;
        NameResult result;
        std::string output;
    };
    // The limit applies to the finished name: 994 + 4 characters make 998 and fit, while 995 + 4
    // and 991 + 8 make 999 and do not. In the last row the 998-character input is cut back to "n"
    // before the suffix is added, so the result has only 9.
    const std::vector<Row> rows = {
        {"sig.cpx", ".mag", NAME_OK, "sig.mag"},
        {"sig", ".mag", NAME_OK, "sig.mag"},
        {"a.b.cpx", ".mag", NAME_OK, "a.b.mag"},
        {"sig.", ".mag", NAME_OK, "sig.mag"},
        {".hidden", ".mag", NAME_OK, ".mag"},
        // The cut lies in the file name itself, never in a folder.
        {"data.d/sig", ".mag", NAME_OK, "data.d/sig.mag"},
        {"./sig", ".mag", NAME_OK, "./sig.mag"},
        {"../x.y/z.cpx", ".dat", NAME_OK, "../x.y/z.dat"},
        {"sig.mag", ".mag", NAME_IS_INPUT, "sig.mag"},
        {"x.complex", ".complex", NAME_IS_INPUT, "x.complex"},
        // The result must fit the 998 characters of the name buffer.
        {std::string(994, 'n'), ".mag", NAME_OK, std::string(994, 'n') + ".mag"},
        {std::string(995, 'n'), ".mag", NAME_TOO_LONG, ""},
        {std::string(991, 'n'), ".complex", NAME_TOO_LONG, ""},
        {"n." + std::string(996, 'n'), ".complex", NAME_OK, "n.complex"},
    };
    for (const Row &r : rows) {
        // Some inputs are nearly a thousand characters long, so the trace shows just the first 40.
        SCOPED_TRACE(r.input.substr(0, 40));
        Frame f;
        frame_init(&f, "t", 1, true);
        ASSERT_EQ(frame_next(&f, r.input.c_str()), ARG_INPUT);
        EXPECT_EQ(frame_default_name(&f, r.suffix), r.result);
        // With NAME_IS_INPUT the built name is still expected in output_name; only a name that is
        // too long leaves nothing to compare.
        if (r.result != NAME_TOO_LONG) {
            EXPECT_EQ(std::string(f.output_name), r.output);
        }
    }
}

TEST(OptionMatches, WholeOrByPrefix)
{
    EXPECT_TRUE(option_matches("-c", "-c"));
    EXPECT_FALSE(option_matches("-cx", "-c"));
    EXPECT_FALSE(option_matches("-", "-c"));
    // With a length of 3 the first three characters decide: "-rowsx" and "-ro" both begin with
    // "-ro", "-r" is too short, and "-cols" differs at its second character.
    EXPECT_TRUE(option_matches("-rowsx", "-rows", 3));
    EXPECT_TRUE(option_matches("-ro", "-rows", 3));
    EXPECT_FALSE(option_matches("-r", "-rows", 3));
    EXPECT_FALSE(option_matches("-cols", "-rows", 3));
}

using FrameOutputDeathTest = InTempDir;

// A tool that guards after the walk refuses at frame_open_output, before the progress line.
TEST_F(FrameOutputDeathTest, LateGuardRefusesBeforeTheProgressLine)
{
    dir_.file("a", kCpx);
    // The child process inherits any unwritten stdout text and would flush it into the output
    // being matched.
    std::fflush(stdout);
    // The matcher sees stderr only, so the child first points stdout there. As Eq wants the exact
    // text, a progress line printed before the refusal would fail the test.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Frame f;
            frame_init(&f, "t", 1, true);
            f.guard_after_walk = true;
            frame_next(&f, "a");
            frame_next(&f, "./a");
            frame_open_output(&f, ".mag", 'R', -1, 0);
        },
        testing::ExitedWithCode(1), testing::Eq("ERROR t: Can't over-write source.\n"));
}

}  // namespace
