#pragma once
// The command line: a few switches for how the game starts, and the usual
// --help and --version, which answer without opening a window.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings.h"
#include "sim/recording.h"

// What the player chose for this run; an unset choice leaves it to the
// remembered settings.
struct LaunchOptions {
    std::optional<bool> fullscreen;  // --fullscreen: true, --windowed: false; the last one given wins
    std::optional<bool> mute;        // --mute: true
};

enum class CommandLineRequest {
    Play,     // start the game with the options
    Help,     // print the help to stdout, exit 0 (also "/?" on Windows)
    Version,  // print the version to stdout, exit 0
    Verify,   // re-run the run file `file`, print its scores, exit 0 or kDataErrorExitCode
    Misused,  // an unknown option or a stray argument: the usage to stderr, exit 64
};

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::Play;
    LaunchOptions options;
    std::string offending;  // the first argument not understood, when Misused
    std::string file;       // --verify's run file
    std::optional<std::string> replay;  // --replay FILE: the run file to watch first
};

// The exit code for a command line that was not understood (EX_USAGE).
constexpr int kUsageExitCode = 64;
// The exit code when the help or the version cannot be written (EX_IOERR).
constexpr int kOutputErrorExitCode = 74;
// The exit code when a run file is damaged, of another version, or does not
// reach its recorded score (EX_DATAERR), for --verify and --replay.
constexpr int kDataErrorExitCode = 65;

// The text with every control character (and DEL) written as \xNN, so that
// what comes from a file or an argument cannot steer a terminal.
std::string printable(std::string_view text);

// Reads argv[1] to argv[argc - 1]. Every argument is looked at: one that is
// not understood makes the whole line misused, even after --help.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The answer to --help, --version or a misused line: the text for standard
// output, the text for standard error and the exit code.
struct CommandLineAnswer {
    std::string out;
    std::string err;
    int code = 0;
    const char* what = "";  // "help" or "version", for a failure to write it
};

// The answer; nothing when the game is to be played.
std::optional<CommandLineAnswer> commandLineAnswer(const CommandLine& line);

// Writes an answer on `out` and `err` and gives the exit code to end with.
// Output that cannot be written (a full disk, a closed stream) is one line
// on `err` and kOutputErrorExitCode.
int writeAnswer(const CommandLineAnswer& answer, std::FILE* out, std::FILE* err);

// Both of the above: the exit code, or nothing when the game is to be played.
std::optional<int> answerCommandLine(const CommandLine& line, std::FILE* out, std::FILE* err);

// --verify FILE: reads the run file and re-runs it. On `out` the scores
// ("reached N, recorded M") once it re-ran; on `err` one line for a file
// that cannot be read, is damaged or of another version, or whose scores
// differ. Code 0 when the re-run reaches the recorded score, else
// kDataErrorExitCode. No window, GL, sound or store is touched.
CommandLineAnswer verifyAnswer(const std::string& path);

// --replay FILE's run, read and decoded; nothing, with one line in `error`,
// when it cannot be watched (it need not reach its recorded score to be
// watched: the re-run shows what the steps do).
std::shared_ptr<const Recording> runToWatch(const std::string& path, std::string& error);

// The settings this run starts with: the remembered ones, where the command
// line chose otherwise its choice. Settings that cannot be read or are
// garbled give the defaults and one ERROR record.
Settings settingsForRun(const LaunchOptions& options);
