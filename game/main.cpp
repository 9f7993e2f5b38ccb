// Process entry: the command line, the log and GLFW, then the application
// with its window and its self-paced frame loop.
#include <GLFW/glfw3.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "game/application.h"
#include "game/commandline.h"
#include "orvo3d/log.h"
#include "orvo3d/sound.h"
#include "platform/console.h"
#include "platform/files.h"

namespace {

// Where the log goes when the working folder cannot be written (the game
// started from Program Files): the player's own Vimbrot folder, on systems
// that set one aside; elsewhere the log falls back to standard error.
std::string logFallbackFolder() {
    std::string folder = Files::localDataFolder();
    if (folder.empty()) return folder;
    return folder + Files::pathSeparator() + "Vimbrot";
}

}  // namespace

int main(int argc, char** argv) try {
    // --help, --version and a misused line are answered before anything
    // starts: no threads, no display, no log.
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (const std::optional<CommandLineAnswer> answer = commandLineAnswer(commandLine)) {
        if (Console::reachStandardStreams()) return writeAnswer(*answer, stdout, stderr);
        if (commandLine.request == CommandLineRequest::Verify) {
            // No one to show it to (a Windows shortcut): the verdict is the
            // exit code and the log's record.
            Logger::init(false, logFallbackFolder());
            const std::string verdict = answer->out + answer->err;
            if (answer->code == 0) {
                Logger::info("game/main", __LINE__, "%s", verdict.c_str());
            } else {
                Logger::error("game/main", __LINE__, "%s", verdict.c_str());
            }
            return answer->code;
        }
        Console::showMessage("Vimbrot", answer->out + answer->err, answer->code != 0);
        return answer->code;
    }
    // The X server going away under the game ends it through Xlib's error,
    // with the records and exit of a lost display, never by SIGPIPE.
    Console::ignoreBrokenPipes();
    Logger::init(false, logFallbackFolder());
    // A run file to watch is read before any window opens: one that cannot
    // be watched ends here, as --verify would.
    std::shared_ptr<const Recording> replay;
    if (commandLine.replay) {
        std::string error;
        replay = runToWatch(*commandLine.replay, error);
        if (!replay) {
            Logger::error("game/main", __LINE__, "Cannot watch the run: %s", error.c_str());
            std::fprintf(stderr, "vimbrot: cannot watch the run: %s\n", printable(error).c_str());
            return kDataErrorExitCode;
        }
    }
    // The window does not read the fullscreen choice yet.
    const Settings settings = settingsForRun(commandLine.options);
    Sound::setMuted(settings.mute);
    if (!glfwInit()) {
        std::fputs("vimbrot: cannot start: no display to open a window on (is DISPLAY set?)\n", stderr);
        return 1;
    }
    {
        // From here the application owns GLFW, the window, the services and
        // the screens; leaving this block, by a return or an exception, takes
        // them down in its order and joins the start-up workers.
        Application application(settings);
        if (!application.openWindow(settings.fullscreen)) {
            std::fputs("vimbrot: cannot create a window with an OpenGL 4.3 core context\n", stderr);
            return 2;
        }
        application.buildScreens();
        if (replay) application.watchFirst(replay);
        application.run();
    }
    return 0;
} catch (const Orvo3D::LoggedException&) {
    // The cause is already in the log; end cleanly with a code of our own.
    std::fputs("vimbrot: cannot go on; the cause is recorded in message.log\n", stderr);
    return 3;
} catch (const std::exception& error) {
    std::fprintf(stderr, "vimbrot: cannot go on (%s); see message.log\n", printable(error.what()).c_str());
    return 3;
}
