/*
 * Turns argv into a CommandLine and answers the requests that need no window. parseCommandLine
 * records switches and a request; commandLineAnswer maps Help, Version, Verify and Misused to a
 * CommandLineAnswer (standard output text, standard error text, exit code), with Play giving
 * nothing; writeAnswer prints it and reports a failed write. verifyAnswer and runToWatch read run
 * files through BestRun::readRunFile, and settingsForRun lays the launch options over the
 * remembered settings.
 */
#include "game/commandline.h"

#include <cerrno>
#include <cstring>

#include "game/bestrun.h"
#include "orvo3d/log.h"

#ifndef VIMBROT_VERSION
#error "VIMBROT_VERSION is given by the build"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: vimbrot [--fullscreen | --windowed] [--mute] [--replay FILE] [--verify FILE] [--help] [--version]\n";

constexpr const char* kHelp =
    "An endless 3D arcade racer: fly over a road of floating plates in space.\n"
    "\n"
    "  --fullscreen    start in fullscreen\n"
    "  --windowed      start in a window\n"
    "  --mute          start with the music and the effects muted\n"
    "  --replay FILE   watch the run recorded in FILE (any key: the title menu)\n"
    "  --verify FILE   re-run the run recorded in FILE without a display; print\n"
    "                  the score it reaches and the recorded one; exit 0 when\n"
    "                  they are equal, 65 when not or when FILE is damaged\n"
    "  --help          print this help and exit\n"
    "  --version       print the version and exit\n"
    "\n"
#ifdef _WIN32
    // What a Windows player has: the zip and the installer put it there.
    "Controls, files and exit codes: README.txt beside vimbrot.exe\n";
#else
    "Controls, files and exit codes: man 6 vimbrot\n";
#endif

bool isHelp(const char* arg) {
#ifdef _WIN32
    // The way Windows programs are asked for their help.
    if (std::strcmp(arg, "/?") == 0) return true;
#endif
    return std::strcmp(arg, "--help") == 0;
}

}  // namespace

std::string printable(std::string_view text) { return Logger::escapeControls(text, false); }

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool help = false;
    bool version = false;
    bool verify = false;
    // The first argument not understood ends parsing at once, so a --help after it is never seen.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--fullscreen") == 0) {
            line.options.fullscreen = true;
        } else if (std::strcmp(arg, "--windowed") == 0) {
            line.options.fullscreen = false;
        } else if (std::strcmp(arg, "--mute") == 0) {
            line.options.mute = true;
        } else if (isHelp(arg)) {
            help = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            version = true;
        } else if ((std::strcmp(arg, "--verify") == 0 || std::strcmp(arg, "--replay") == 0) && i + 1 < argc) {
            // The file is the next argument, whatever it looks like.
            if (arg[2] == 'v') {
                // Only --verify has 'v' as its third character, which tells it from --replay.
                // Either option given last, with no file after it, falls through to Misused.
                verify = true;
                line.file = argv[++i];
            } else {
                line.replay = argv[++i];
            }
        } else {
            line.request = CommandLineRequest::Misused;
            line.offending = arg;
            return line;
        }
    }
    // Help wins over version, and version over verify; --replay alone leaves the request at Play.
    if (help) {
        line.request = CommandLineRequest::Help;
    } else if (version) {
        line.request = CommandLineRequest::Version;
    } else if (verify) {
        line.request = CommandLineRequest::Verify;
    }
    return line;
}

std::optional<CommandLineAnswer> commandLineAnswer(const CommandLine& line) {
    switch (line.request) {
        case CommandLineRequest::Play:
            return std::nullopt;
        case CommandLineRequest::Help:
            return CommandLineAnswer{std::string(kUsage) + kHelp, "", 0, "help"};
        case CommandLineRequest::Version:
            return CommandLineAnswer{"vimbrot " VIMBROT_VERSION "\n", "", 0, "version"};
        case CommandLineRequest::Verify: return verifyAnswer(line.file);
        case CommandLineRequest::Misused: {
            // A lone "-" is an argument, not an option: "-x" gives "unknown option '-x'", "-"
            // gives "unexpected argument '-'".
            const bool option = line.offending.size() > 1 && line.offending[0] == '-';
            std::string err = std::string("vimbrot: ") + (option ? "unknown option '" : "unexpected argument '") +
                              printable(line.offending) + "'\n";
            err += kUsage;
            err += "Try 'vimbrot --help' for more.\n";
            // Misused leaves standard output empty, so writeAnswer prints only the usage on
            // standard error and returns 64.
            return CommandLineAnswer{"", err, kUsageExitCode};
        }
    }
    // Every enumerator returns above; this is reached only for a value outside them.
    return std::nullopt;
}

int writeAnswer(const CommandLineAnswer& answer, std::FILE* out, std::FILE* err) {
    // Standard error is written first and not checked; with nothing for standard output, the
    // answer's code is returned as it is.
    std::fputs(answer.err.c_str(), err);
    if (answer.out.empty()) return answer.code;
    // An answer on standard output that cannot be written all (a full disk,
    // a closed stream) says so on standard error.
    errno = 0;
    // errno was cleared just before, so a failure that sets none is reported as EIO instead of a
    // stale value.
    std::fputs(answer.out.c_str(), out);
    // fflush pushes the buffered text out now, so a full disk or closed stream shows up before the
    // exit code is chosen.
    if (std::fflush(out) == 0 && std::ferror(out) == 0) return answer.code;
    const int why = errno != 0 ? errno : EIO;
    std::fprintf(err, "vimbrot: cannot write the %s to standard output: %s\n",
                 answer.what, std::strerror(why));
    return kOutputErrorExitCode;
}

std::optional<int> answerCommandLine(const CommandLine& line, std::FILE* out, std::FILE* err) {
    const std::optional<CommandLineAnswer> answer = commandLineAnswer(line);
    if (!answer) return std::nullopt;
    return writeAnswer(*answer, out, err);
}

CommandLineAnswer verifyAnswer(const std::string& path) {
    // The path is escaped once for every message that shows it.
    const std::string shown = printable(path);
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!BestRun::readRunFile(path, bytes, error)) {
        return {"", "vimbrot: " + printable(error) + "\n", kDataErrorExitCode, "verdict"};
    }
    const Verification verdict = verifyRecording(bytes);
    CommandLineAnswer answer{"", "", 0, "verdict"};
    // The scores are printed only once the file re-ran; a file that re-runs to the wrong score
    // gets both the scores and an error line, with code 65.
    if (verdict.reran) {
        answer.out = shown + ": reached " + std::to_string(verdict.reached) + ", recorded " +
                     std::to_string(verdict.recorded) + "\n";
    }
    if (!verdict.ok) {
        answer.err = "vimbrot: " + shown + ": " + verdict.problem + "\n";
        answer.code = kDataErrorExitCode;
    }
    return answer;
}

std::shared_ptr<const Recording> runToWatch(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!BestRun::readRunFile(path, bytes, error)) return nullptr;
    // Decoding alone decides: a run that does not reach its recorded score can still be watched.
    DecodedRecording decoded = decodeRecording(bytes);
    if (!decoded.ok()) {
        error = path + ": " + decoded.problem;
        return nullptr;
    }
    return std::make_shared<const Recording>(std::move(decoded.recording));
}

Settings settingsForRun(const LaunchOptions& options) {
    LoadedSettings loaded = loadSettings();
    // A problem is logged, yet loaded.settings is still used as the base.
    if (!loaded.problem.empty()) Logger::error("game/commandline", __LINE__, "%s", loaded.problem.c_str());
    Settings settings = loaded.settings;
    // An option left unset keeps the remembered value; a remembered fullscreen with --windowed
    // starts in a window.
    settings.fullscreen = options.fullscreen.value_or(settings.fullscreen);
    settings.mute = options.mute.value_or(settings.mute);
    return settings;
}
