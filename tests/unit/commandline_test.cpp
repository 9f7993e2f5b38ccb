/*
 * Tests of the command line. parseCommandLine turns the arguments into a request (Play, Help,
 * Version, Verify or Misused), the window and sound options, the first argument not understood,
 * and any file named by --verify or --replay. answerCommandLine writes its answer to the two
 * streams it is given and returns an exit code, or none when the line is left to the game.
 * verifyAnswer re-runs a run file's steps and returns the code and both streams' text. The helpers
 * below put the program's name first and capture the streams in temporary files, which are read
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game/commandline.h"
#include "sim/recording.h"

namespace {

// The program's name goes in as argv[0], so each case lists only the arguments after it; the
// vector lives until the call returns, so args.data() stays valid throughout.
CommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "vimbrot");
    return parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, EachLineGivesItsRequestAndOptions) {
    using R = CommandLineRequest;
    // An empty offending string is expected both when nothing was refused and when the refused
    // argument was itself empty, so the request has to be checked as well.
    struct Case {
        std::vector<const char*> args;
        R request;
        std::optional<bool> fullscreen;
        std::optional<bool> mute;
        std::string offending;
    };
    // From the table: the later of --fullscreen and --windowed wins, whichever comes first. Help
    // outranks Version in either order. Any argument not understood makes the line Misused, and
    // exact spelling is required, so case, an "=value" or a trailing space are refused. --verify
    // takes the next argument even when it looks like an option.
    const Case cases[] = {
        {{}, R::Play, std::nullopt, std::nullopt, ""},
        {{"--fullscreen"}, R::Play, true, std::nullopt, ""},
        {{"--windowed"}, R::Play, false, std::nullopt, ""},
        {{"--mute"}, R::Play, std::nullopt, true, ""},
        {{"--fullscreen", "--windowed"}, R::Play, false, std::nullopt, ""},  // the last one wins
        {{"--windowed", "--mute", "--fullscreen"}, R::Play, true, true, ""},
        {{"--mute", "--mute"}, R::Play, std::nullopt, true, ""},
        {{"--help"}, R::Help, std::nullopt, std::nullopt, ""},
        {{"--version"}, R::Version, std::nullopt, std::nullopt, ""},
        {{"--version", "--help"}, R::Help, std::nullopt, std::nullopt, ""},
        {{"--mute", "--version"}, R::Version, std::nullopt, true, ""},
        // Not understood: the first such argument is named, whatever else comes.
        {{"--bogus"}, R::Misused, std::nullopt, std::nullopt, "--bogus"},
        {{"--help", "--bogus"}, R::Misused, std::nullopt, std::nullopt, "--bogus"},
        {{"--bogus", "--help"}, R::Misused, std::nullopt, std::nullopt, "--bogus"},
        {{"level1"}, R::Misused, std::nullopt, std::nullopt, "level1"},
        {{"--mute", "stray", "--other"}, R::Misused, std::nullopt, true, "stray"},
        {{""}, R::Misused, std::nullopt, std::nullopt, ""},
        {{"-"}, R::Misused, std::nullopt, std::nullopt, "-"},
        {{"--"}, R::Misused, std::nullopt, std::nullopt, "--"},
        {{"-h"}, R::Misused, std::nullopt, std::nullopt, "-h"},
        {{"--HELP"}, R::Misused, std::nullopt, std::nullopt, "--HELP"},
        {{"--mute=yes"}, R::Misused, std::nullopt, std::nullopt, "--mute=yes"},
        {{"--fullscreen "}, R::Misused, std::nullopt, std::nullopt, "--fullscreen "},
        {{"--hel"}, R::Misused, std::nullopt, std::nullopt, "--hel"},
        // --verify and --replay take the next argument as their file.
        {{"--verify", "best.run"}, R::Verify, std::nullopt, std::nullopt, ""},
        {{"--verify", "--help"}, R::Verify, std::nullopt, std::nullopt, ""},
        {{"--help", "--verify", "x"}, R::Help, std::nullopt, std::nullopt, ""},
        {{"--replay", "best.run", "--mute"}, R::Play, std::nullopt, true, ""},
        {{"--verify"}, R::Misused, std::nullopt, std::nullopt, "--verify"},
        {{"--mute", "--replay"}, R::Misused, std::nullopt, std::nullopt, "--replay"},
        {{"--verify=x"}, R::Misused, std::nullopt, std::nullopt, "--verify=x"},
    };
    for (const Case& c : cases) {
        std::string line;
        // Each argument is bracketed in the trace so that empty and space-ended arguments show,
        // e.g. {"", "--mute"} gives "[][--mute]".
        for (const char* a : c.args) line += std::string("[") + a + "]";
        SCOPED_TRACE(line);
        CommandLine parsed = parse(c.args);
        EXPECT_EQ(parsed.request, c.request);
        // For a misused line only the request and the offending argument are compared; its options
        // are left unchecked.
        if (c.request != R::Misused) {
            EXPECT_EQ(parsed.options.fullscreen, c.fullscreen);
            EXPECT_EQ(parsed.options.mute, c.mute);
        }
        EXPECT_EQ(parsed.offending, c.offending);
    }
}

// What the answer writes on each stream, and its exit code.
struct Answer {
    // Empty when the answer leaves the line to the game, as the last test expects.
    std::optional<int> code;
    std::string out, err;
};

// Rewinds first, since writing left the position at the end. Then reads in 256-byte pieces until
// fread returns 0, and closes the file, so each file can be read back only once.
std::string readBack(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

Answer answer(std::vector<const char*> args) {
    // Temporary files stand in for stdout and stderr, so each stream's text can be compared on its
    // own.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Answer a;
    a.code = answerCommandLine(parse(std::move(args)), out, err);
    a.out = readBack(out);
    a.err = readBack(err);
    return a;
}

TEST(CommandLineTest, HelpAndVersionGoToStdoutWithCodeZero) {
    Answer help = answer({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    // rfind(prefix, 0) == 0 holds only when the text starts with the prefix.
    EXPECT_EQ(help.out.rfind("Usage: vimbrot ", 0), 0u) << help.out;
    for (const char* option : {"--fullscreen", "--windowed", "--mute", "--help", "--version"}) {
        // Each option must appear with two spaces before it and a space after, as it stands in the
        // usage list.
        EXPECT_NE(help.out.find(std::string("  ") + option + " "), std::string::npos) << option;
    }

    Answer version = answer({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.err, "");
    // VIMBROT_TEST_VERSION must be a string literal, joined to the others at compile time.
    EXPECT_EQ(version.out, "vimbrot " VIMBROT_TEST_VERSION "\n");
}

TEST(CommandLineTest, AMisusedLineNamesTheArgumentAndPrintsTheUsageToStderr) {
    const std::pair<const char*, const char*> cases[] = {
        {"--bogus", "vimbrot: unknown option '--bogus'\n"},
        {"-h", "vimbrot: unknown option '-h'\n"},
        {"stray", "vimbrot: unexpected argument 'stray'\n"},
        {"-", "vimbrot: unexpected argument '-'\n"},
        {"", "vimbrot: unexpected argument ''\n"},
        {"100%s%n", "vimbrot: unexpected argument '100%s%n'\n"},  // printed, never interpreted
    };
    // Every argument follows --mute, so a valid option before it does not hide the misuse; the
    // error's first line must open stderr and the usage must follow it.
    for (auto [arg, first] : cases) {
        SCOPED_TRACE(arg);
        Answer a = answer({"--mute", arg});
        EXPECT_EQ(a.code, kUsageExitCode);
        // The code is pinned to its number separately, so a change to the constant fails here.
        EXPECT_EQ(kUsageExitCode, 64);
        EXPECT_EQ(a.out, "");
        EXPECT_EQ(a.err.rfind(first, 0), 0u) << a.err;
        EXPECT_NE(a.err.find("Usage: vimbrot "), std::string::npos) << a.err;
    }
}

// Each system's way of asking for help, and the help naming what that
// system has: the manual page on Linux, the README beside the game on Windows.
TEST(CommandLineTest, TheHelpIsAskedAndAnsweredAsEachSystemDoes) {
#ifdef _WIN32
    const bool windows = true;
    const std::string lastLine = "Controls, files and exit codes: README.txt beside vimbrot.exe\n";
#else
    const bool windows = false;
    const std::string lastLine = "Controls, files and exit codes: man 6 vimbrot\n";
#endif
    // On Windows "/?" asks for help; elsewhere it is an unexpected argument with the usage code.
    // In both cases it is refused in any position other than as the whole argument.
    for (auto args : {std::vector<const char*>{"--help"}, {"/?"}, {"--mute", "/?"}}) {
        SCOPED_TRACE(args.back());
        const bool slash = std::string(args.back()) == "/?";
        Answer a = answer(args);
        if (slash && !windows) {
            EXPECT_EQ(a.code, kUsageExitCode);
            EXPECT_EQ(a.err.rfind("vimbrot: unexpected argument '/?'\n", 0), 0u) << a.err;
            continue;
        }
        EXPECT_EQ(a.code, 0);
        ASSERT_GE(a.out.size(), lastLine.size());
        EXPECT_EQ(a.out.substr(a.out.size() - lastLine.size()), lastLine) << a.out;
    }
    // "/?" is the whole argument, as "--help" is.
    EXPECT_EQ(parse({"/?x"}).request, CommandLineRequest::Misused);
    // Only the exact "/?" counts; a slash with another letter is misused.
    EXPECT_EQ(parse({"/h"}).request, CommandLineRequest::Misused);
}

TEST(CommandLineTest, VerifyAndReplayKeepTheirFiles) {
    // The next argument is kept as it stands, spaces and leading dashes included; --replay's file
    // is nullopt when the option is absent.
    EXPECT_EQ(parse({"--verify", "a b.run"}).file, "a b.run");
    EXPECT_EQ(parse({"--verify", "--help"}).file, "--help");
    EXPECT_EQ(parse({"--replay", "c.run"}).replay, std::optional<std::string>("c.run"));
    EXPECT_EQ(parse({"--mute"}).replay, std::nullopt);
}

// --verify on real files in the working folder: the scores on stdout once
// the steps re-ran, one line on stderr and 65 for every file that does not
// prove its score.
TEST(CommandLineTest, VerifyAnswersWithTheScoresAndItsVerdict) {
    Recording run;
    run.seed = kTrackSeed;
    Road road;
    Player ship;
    // A run at 60 steps a second, with Jump held for steps 0 to 44, released for 45 to 89, and so
    // on. It is cut at 400 steps or where the run ends. Each step's dt and packed input are kept
    // for rerun.
    for (int i = 0; i < 400; ++i) {
        const float dt = 1.0f / 60.0f;
        InputSnapshot input;
        input.held[InputSnapshot::index(Action::Jump)] = i % 90 < 45;
        run.steps.push_back({dt, packInput(input)});
        if (runEnded(stepRun(dt, input, ship, road))) break;
    }
    run.score = ship.score();
    ASSERT_GT(run.score, 0);
    auto write = [](const char* name, const std::vector<std::uint8_t>& bytes) {
        std::FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    Recording claims = run;
    claims.score += 7;
    // One step's input changed (Left, Right or Jump held, or nothing), at
    // the latest step where the change moves the run's end.
    Recording steered = run;
    // Each of these is tried as the whole packed input of one step; 0 holds nothing.
    const std::uint32_t overs[] = {1u << 0, 1u << 1, 1u << 4, 0u};
    // Steps are walked from last to first. Each try restores all of run's steps and changes one,
    // so steered differs from run at a single step. The walk stops at the first step where a try
    // changes the re-run score; otherwise steered keeps its last try, which does not change it.
    for (std::size_t i = run.steps.size(); i-- > 0 && rerun(steered).score == run.score;) {
        for (std::uint32_t over : overs) {
            steered.steps = run.steps;
            steered.steps[i].input = over;
            if (rerun(steered).score != run.score) break;
        }
    }
    ASSERT_NE(rerun(steered).score, run.score) << "no step whose input tells";
    std::vector<std::uint8_t> cut = encodeRecording(run);
    // Thirty bytes is a cut file that must be reported as truncated. The all-zero file is one byte
    // over kMaxRecordingBytes and is refused for its size.
    cut.resize(30);
    write("good.run", encodeRecording(run));
    write("claims.run", encodeRecording(claims));
    write("steered.run", encodeRecording(steered));
    write("cut.run", cut);
    write("huge.run", std::vector<std::uint8_t>(kMaxRecordingBytes + 1, 0));

    const std::string score = std::to_string(run.score);
    struct Case {
        const char* file;
        int code;
        std::string out;
        const char* err;  // a piece of the one line on stderr; "" for none
    };
    // Only good.run gives code 0. claims.run re-runs to the real score and still prints both
    // numbers on stdout, but 65 because the recorded score is higher.
    const Case cases[] = {
        {"good.run", 0, "good.run: reached " + score + ", recorded " + score + "\n", ""},
        {"claims.run", 65, "claims.run: reached " + score + ", recorded " + std::to_string(run.score + 7) + "\n",
         "the file claims"},
        {"steered.run", 65, "", "vimbrot: steered.run: "},
        {"cut.run", 65, "", "truncated"},
        {"huge.run", 65, "", "larger than any run file"},
        {"missing.run", 65, "", "cannot open missing.run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CommandLineAnswer a = verifyAnswer(c.file);
        EXPECT_EQ(a.code, c.code);
        // An empty expected out leaves stdout uncompared for that case.
        if (!c.out.empty()) {
            EXPECT_EQ(a.out, c.out);
        }
        if (c.err[0] == '\0') {
            EXPECT_EQ(a.err, "");
        } else {
            EXPECT_EQ(a.err.rfind("vimbrot: ", 0), 0u) << a.err;
            EXPECT_NE(a.err.find(c.err), std::string::npos) << a.err;
            // Exactly one newline: the verdict is a single line on stderr.
            EXPECT_EQ(std::count(a.err.begin(), a.err.end(), '\n'), 1) << a.err;
        }
    }
    // The one step's change shows in the score it reaches.
    EXPECT_NE(verifyAnswer("steered.run").out, "steered.run: reached " + score + ", recorded " + score + "\n");
}

TEST(CommandLineTest, APlayableLineIsLeftToTheGame) {
    for (auto args : {std::vector<const char*>{}, {"--fullscreen", "--mute"}, {"--windowed"}}) {
        Answer a = answer(args);
        // No code and silence on both streams mean the game runs with the parsed options.
        EXPECT_EQ(a.code, std::nullopt);
        EXPECT_EQ(a.out, "");
        EXPECT_EQ(a.err, "");
    }
}

}  // namespace
