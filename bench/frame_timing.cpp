// Frame-timing harness: the game's own window, context, services and screen
// machine, put together as the application does, then a few hundred frames
// of real play with scripted keys. Prints the median, 95th and 99th
// percentile frame time (the screens' update and render + swap + glFinish),
// the picture levels the run was drawn at, the CPU time per frame, the time
// from process start to the first frame on screen and the peak resident
// memory.
//
// Usage: vimbrot_frame_timing [--frames N] [--window WxH] [--fullscreen]
//                             [--picture P] [--hashes FILE] [--mae]
//                             [--ghost FILE | --no-ghost]
// Without --window the size follows the monitor, as in the game;
// --fullscreen plays on the whole monitor, the picture kept at that size. --picture
// is the player's choice of picture: auto (the game's default), full, or a
// lower level's number. --hashes writes a hash of every frame's pixels
// (menu, play and game over alike) to FILE, one line a frame, so that two
// builds can be shown to draw the very same frames; reading the pixels back
// slows the frames it times. --mae draws a few frames of the run again at
// every level and prints how far each level's picture is from the full one
// (the mean absolute difference of the colour channels, 0 to 255). --ghost
// flies the run of a run file beside every run from the first (the game
// flies each new best beside the runs after it); --no-ghost turns the ghost
// off, as its setting does. Runs in a
// temporary working directory and HOME, so the user's files are not touched.
// The game's launcher starts it with GLIBC_TUNABLES=glibc.malloc.hugetlb=1;
// set the same to time a start as players see it.
#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <stb_image_write.h>

#include "game/bestscore.h"
#include "game/commandline.h"
#include "game/highscore.h"
#include "game/displaymode.h"
#include "game/font.h"
#include "game/gameloop.h"
#include "game/input.h"
#include "game/mainloop.h"
#include "game/padmappings.h"
#include "game/picture.h"
#include "game/presenter.h"
#include "game/plate.h"
#include "game/playeroptions.h"
#include "game/settingswriter.h"
#include "game/screenmachine.h"
#include "game/startup.h"
#include "orvo3d/log.h"
#include "orvo3d/service.h"
#include "orvo3d/sound.h"
#include "sim/player.h"
#include "sim/road.h"

namespace {

// Seconds since boot at which this process was started (10 ms resolution),
// so that the dynamic loading before main counts too.
double processStartSinceBoot() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1.0;
    // Fields after the command name start at field 3; starttime is field 22.
    // Field 3 (the state letter) is skipped; numbers follow.
    const char* p = text.c_str() + close + 2;
    while (*p != '\0' && *p != ' ') ++p;
    while (*p == ' ') ++p;
    unsigned long long start = 0;
    for (int field = 4; field <= 22; ++field) {
        char* end = nullptr;
        unsigned long long value = std::strtoull(p, &end, 10);
        if (field == 22) start = value;
        p = end;
        while (*p == ' ') ++p;
    }
    return static_cast<double>(start) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double bootClock() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Mesa reads a multisampled window back as the first sample of each pixel,
// not as the colour its swap resolves to and shows. A frame drawn into the
// window's multisampled picture (DisplayMode) is read back the same way, its
// first sample copied out by a shader, so that its hash is comparable with
// one of a build that drew into a multisampled window; the resolve after it
// is the one the swap made, Mesa's own blit.
class FirstSample {
public:
    FirstSample(int width, int height) {
        const char* vertex =
            "#version 430 core\n"
            "void main() {\n"
            "    gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1), 0.0, 1.0);\n"
            "}\n";
        const char* fragment =
            "#version 430 core\n"
            "uniform sampler2DMS picture;\n"
            "uniform int topRowFirst;\n"
            "out vec4 colour;\n"
            "void main() {\n"
            "    ivec2 p = ivec2(gl_FragCoord.xy);\n"
            "    if (topRowFirst != 0) p.y = textureSize(picture).y - 1 - p.y;\n"
            "    colour = texelFetch(picture, p, 0);\n"
            "}\n";
        program = glCreateProgram();
        for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
            const GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) std::fputs("frame timing: the first-sample program does not link\n", stderr);
        glGenVertexArrays(1, &vao);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~FirstSample() {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }
    FirstSample(const FirstSample&) = delete;
    FirstSample& operator=(const FirstSample&) = delete;

    // Copies the picture's first samples out and leaves them bound for
    // reading; the state the frames rely on is given back.
    void copy(const WindowPicture& picture) {
        GLint oldProgram = 0, oldVao = 0, oldActive = 0, oldViewport[4] = {};
        glGetIntegerv(GL_CURRENT_PROGRAM, &oldProgram);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &oldVao);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &oldActive);
        glGetIntegerv(GL_VIEWPORT, oldViewport);
        const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
        glDisable(GL_DEPTH_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, picture.width, picture.height);
        glUseProgram(program);
        glBindVertexArray(vao);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, picture.colourTexture());
        glUniform1i(glGetUniformLocation(program, "picture"), 0);
        glUniform1i(glGetUniformLocation(program, "topRowFirst"), picture.topRowFirst ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
        glActiveTexture(static_cast<GLenum>(oldActive));
        glBindVertexArray(static_cast<GLuint>(oldVao));
        glUseProgram(static_cast<GLuint>(oldProgram));
        glViewport(oldViewport[0], oldViewport[1], oldViewport[2], oldViewport[3]);
        if (depthTest) glEnable(GL_DEPTH_TEST);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }

private:
    GLuint program = 0, vao = 0, texture = 0, framebuffer = 0;
};

// FNV-1a over the frame's pixels as it left them, before its swap: the
// window's, or the first samples of the picture it was drawn into.
std::uint64_t frameHash(int width, int height, const WindowPicture* picture, FirstSample& firstSample) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    if (picture != nullptr) {
        firstSample.copy(*picture);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : pixels) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// RGB of the window's pixels as the frame left them, rows bottom-up.
std::vector<unsigned char> windowPixels(int width, int height) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// A PNG into $VIMBROT_SCREENSHOTS, when that is set, for looking at by eye.
void savePicture(const std::vector<unsigned char>& rgb, int width, int height, const std::string& name) {
    const char* dir = std::getenv("VIMBROT_SCREENSHOTS");
    if (dir == nullptr || dir[0] == '\0') return;
    std::filesystem::create_directories(dir);
    stbi_flip_vertically_on_write(1);
    stbi_write_png((std::filesystem::path(dir) / (name + ".png")).c_str(), width, height, 3, rgb.data(), width * 3);
}

const char* stateName(ScreenState state) {
    switch (state) {
        case ScreenState::Menu: return "menu";
        case ScreenState::GameOver: return "gameover";
        case ScreenState::Playing: return "playing";
        case ScreenState::Options: return "options";
        case ScreenState::Watching: return "watching";
    }
    return "?";
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least `fraction` of the
    // samples at or below it.
    auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void key(GLFWwindow* window, int code, bool down) {
    static_cast<WindowEvents*>(glfwGetWindowUserPointer(window))->key(code, down ? GLFW_PRESS : GLFW_RELEASE, 0,
                                                                       glfwGetTime());
}

// The scripted player: keeps Jump held, so the ship hops over gaps and low
// blocks, and steers toward the middle of the free part of the plate ahead.
class Pilot {
public:
    explicit Pilot(GLFWwindow* w) : window(w) {}

    void start() {
        if (!jumpHeld) key(window, GLFW_KEY_SPACE, true);
        jumpHeld = true;
    }

    // Off the road: lets go of every key, then taps Jump, which leaves the
    // game-over screen and picks START on the menu.
    void confirm() {
        letGo();
        key(window, GLFW_KEY_SPACE, true);
        key(window, GLFW_KEY_SPACE, false);
    }

    void letGo() {
        if (jumpHeld) key(window, GLFW_KEY_SPACE, false);
        if (steering == 1) key(window, GLFW_KEY_LEFT, false);
        if (steering == 2) key(window, GLFW_KEY_RIGHT, false);
        jumpHeld = false;
        steering = 0;
    }

    void steer(const Player& player, const Road& road) {
        float ahead = player.z + 2.0f + player.speed * 0.25f;
        float target = player.x;
        const Plate* floor = nullptr;
        for (const auto& plate : road.plates) {
            if (!plate->isFloor) continue;
            float half = plate->size.z * 0.5f;
            if (ahead >= plate->position.z - half && ahead <= plate->position.z + half) floor = plate.get();
        }
        if (floor != nullptr) {
            float left = floor->position.x - floor->size.x * 0.5f + 0.7f;
            float right = floor->position.x + floor->size.x * 0.5f - 0.7f;
            target = floor->position.x;
            // A block standing ahead on this plate: aim for the wider lane
            // beside it.
            for (const auto& plate : road.plates) {
                if (plate->isFloor || plate->isPillar) continue;
                float nearEnd = plate->position.z - plate->size.z * 0.5f;
                float farEnd = plate->position.z + plate->size.z * 0.5f;
                if (farEnd < player.z || nearEnd > ahead + 8.0f) continue;
                float blockLeft = plate->position.x - plate->size.x * 0.5f;
                float blockRight = plate->position.x + plate->size.x * 0.5f;
                target = (blockLeft - left > right - blockRight) ? (left + blockLeft) * 0.5f - 0.3f
                                                                 : (blockRight + right) * 0.5f + 0.3f;
            }
        }
        int want = 0;
        if (target < player.x - 0.2f) want = 1;
        if (target > player.x + 0.2f) want = 2;
        if (want != steering) {
            if (steering == 1) key(window, GLFW_KEY_LEFT, false);
            if (steering == 2) key(window, GLFW_KEY_RIGHT, false);
            if (want == 1) key(window, GLFW_KEY_LEFT, true);
            if (want == 2) key(window, GLFW_KEY_RIGHT, true);
            steering = want;
        }
    }

    GLFWwindow* window;
    bool jumpHeld = false;
    int steering = 0;
};

bool makeSandbox(std::filesystem::path& root) {
    char pattern[] = "/tmp/vimbrot-timing-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    root = pattern;
    std::filesystem::create_directories(root / "home");
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
    // Mesa keeps compiled shaders under XDG_CACHE_HOME, else under the passwd
    // home directory whatever HOME says. Unless told otherwise, start as on a
    // machine that never ran the game: with an empty cache of our own.
    setenv("XDG_CACHE_HOME", (root / "home/.cache").c_str(), 0);
    return chdir(root.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const double mainEntered = now();
    const double startedSinceBoot = processStartSinceBoot();
    const double mainSinceBoot = bootClock();

    int frames = 400;
    int forcedWidth = 0, forcedHeight = 0;
    const char* hashesPath = nullptr;
    PictureChoice choice = PictureChoice::Auto;
    bool mae = false;
    bool ghostOff = false;
    bool fullscreen = false;
    std::shared_ptr<const Recording> ghost;
    for (int i = 1; i < argc; ++i) {
        std::optional<PictureChoice> chosen;
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--hashes") == 0 && i + 1 < argc) {
            hashesPath = argv[++i];
        } else if (std::strcmp(argv[i], "--picture") == 0 && i + 1 < argc &&
                   (chosen = parsePictureChoice(argv[i + 1]))) {
            choice = *chosen;
            ++i;
        } else if (std::strcmp(argv[i], "--mae") == 0) {
            mae = true;
        } else if (std::strcmp(argv[i], "--fullscreen") == 0) {
            fullscreen = true;
        } else if (std::strcmp(argv[i], "--no-ghost") == 0) {
            ghostOff = true;
        } else if (std::strcmp(argv[i], "--ghost") == 0 && i + 1 < argc) {
            std::string error;
            if (!(ghost = runToWatch(argv[++i], error))) {
                std::fprintf(stderr, "frame timing: %s\n", error.c_str());
                return 3;
            }
        } else if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc &&
                   std::sscanf(argv[++i], "%dx%d", &forcedWidth, &forcedHeight) == 2) {
        } else {
            std::fprintf(stderr,
                         "usage: %s [--frames N] [--window WxH] [--fullscreen] [--picture auto|full|1-%d] [--hashes FILE] [--mae] "
                         "[--ghost FILE | --no-ghost]\n",
                         argv[0], kLowestPicture);
            return 64;
        }
    }

    // Opened before the sandbox moves the working directory.
    std::FILE* hashes = nullptr;
    if (hashesPath != nullptr && (hashes = std::fopen(hashesPath, "w")) == nullptr) {
        std::fprintf(stderr, "frame timing: cannot write %s\n", hashesPath);
        return 3;
    }

    std::filesystem::path sandbox;
    if (!makeSandbox(sandbox)) {
        std::fputs("frame timing: cannot make a temporary working directory\n", stderr);
        return 3;
    }
    // No sound card is needed to time frames; a given driver is kept.
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    // The start-up of the game's own main and Application, step by step,
    // with the pieces the application owns declared in its order.
    Logger::init(false);
    if (!glfwInit()) {
        std::fputs("frame timing: no display\n", stderr);
        return 1;
    }
    auto input = std::make_unique<Input>();
    auto sound = std::make_unique<Lazy<Sound>>();
    auto events = std::make_unique<WindowEvents>(*input);
    UnmappedPads pads;
    auto loader = std::make_unique<StartupLoader>(*sound);
    loadPadMappings();
    WindowSize size{forcedWidth, forcedHeight};
    GLFWwindow* window = openGameWindow(size, fullscreen);
    if (window == nullptr) {
        std::fputs("frame timing: no OpenGL 4.3 core window\n", stderr);
        loader.reset();
        sound.reset();
        glfwTerminate();
        return 2;
    }
    // The keys reach the table as the game's window gives them.
    input->releaseFrames = 3;
    events->attach(window);
    auto display = std::make_unique<DisplayMode>(window, size, fullscreen);

    const double windowReady = now();
    // The ghost's run is the best run only beside its own score.
    if (ghost) HighScore::save(ghost->score);
    auto best = std::make_unique<BestScore>();
    auto writer = std::make_unique<SettingsWriter>();
    auto options = std::make_unique<PlayerOptions>(Settings{}, *input, *writer);
    std::unique_ptr<Font> font = Font::withGlObjects();
    const double servicesBuilt = now();
    // The menus only: the game follows the first frame, as in the game.
    auto screens = std::make_unique<ScreenMachine>(ScreenServices{*sound, *best, *input, *options}, *font);
    const double screensBuilt = now();
    screens->picture = PictureController(choice);
    options->ghost = !ghostOff;
    if (ghost) screens->bestRun = ghost;
    // As in the game, the music starts here when its decoding is done, or
    // after a later frame.
    loader->startMusicWhenDecoded();
    const double musicStarted = now();

    // One frame of the application's loop, without its wait: the frame's
    // commands and input collected, the screen that is on updating and
    // drawing into the frame's target, the picture presented.
    const float dt = frameStep(1.0 / 60.0 + static_cast<double>(0.001f));
    int hashedFrames = 0;
    std::unique_ptr<FirstSample> firstSample;
    if (hashes != nullptr) firstSample = std::make_unique<FirstSample>(size.width, size.height);
    auto runFrame = [&](float step) {
        glfwPollEvents();
        pollGamepads(*input, pads, glfwGetTime());
        const FrameCommands commands = events->takeCommands();
        if (input->takeInterruption()) screens->interrupt();
        const RenderTarget target = display->beginFrame(commands.displayToggles, screens->multisampledFrame());
        FrameInput frame = collectFrame(*input, screens->state, step, commands);
        const ScreenState shown = screens->state;
        const Outcome outcome = screens->frame(frame, target);
        display->endFrame();
        if (hashes != nullptr) {
            std::fprintf(hashes, "%d %s %016llx\n", hashedFrames++, stateName(shown),
                         static_cast<unsigned long long>(
                             frameHash(size.width, size.height, display->framePicture(), *firstSample)));
        }
        return outcome;
    };

    // The game's first frame is a menu frame.
    runFrame(frameStep(glfwGetTime()));
    glfwSwapBuffers(window);
    glFinish();
    const double firstFrame = now();
    const double sinceProcessStart =
        startedSinceBoot >= 0.0 ? (mainSinceBoot - startedSinceBoot) + (firstFrame - mainEntered) : -1.0;
    auto plates = std::make_unique<PlateRenderer>(loader->images());
    screens->buildGame(*plates, loader->models());
    const double gameBuilt = now();

    // Play: the pace of the real loop (1/60 s + 1 ms a frame) as the step,
    // so that every machine plays the same frames. Only the frames of a run
    // are timed: the pilot passes the game-over screen and the menu with a
    // tap each, untimed.
    // The same frame of play drawn at every level, read back and held
    // against the full picture.
    std::vector<double> frameTimes, screenTimes, swapTimes;
    std::vector<double> maeSums(kPictureLevelCount, 0.0);
    int maeCount = 0;
    const std::vector<std::size_t> maeFrames = {static_cast<std::size_t>(frames) / 4,
                                                static_cast<std::size_t>(frames) / 2,
                                                static_cast<std::size_t>(frames) * 3 / 4};
    auto compareLevels = [&] {
        std::vector<std::vector<unsigned char>> pictures;
        for (int level = 0; level < kPictureLevelCount; ++level) {
            const RenderTarget target = display->beginFrame(0, drawsStraight(pictureLevel(level)));
            screens->game->render(target, pictureLevel(level));
            display->endFrame();
            glFinish();
            pictures.push_back(windowPixels(size.width, size.height));
            savePicture(pictures.back(), size.width, size.height,
                        "level" + std::to_string(level) + "_frame" + std::to_string(frameTimes.size()));
        }
        for (int level = 0; level < kPictureLevelCount; ++level) {
            double sum = 0.0;
            for (std::size_t i = 0; i < pictures[0].size(); ++i) {
                sum += std::abs(static_cast<int>(pictures[level][i]) - static_cast<int>(pictures[0][i]));
            }
            maeSums[static_cast<std::size_t>(level)] += sum / static_cast<double>(pictures[0].size());
        }
        ++maeCount;
    };

    Pilot pilot(window);
    int runs = 0;
    std::vector<int> levels, levelChanges;
    frameTimes.reserve(static_cast<std::size_t>(frames));
    std::int64_t bestDistance = 0;
    const double cpuStart = cpuSeconds(RUSAGE_SELF);
    const double threadCpuStart = cpuSeconds(RUSAGE_THREAD);
    const double wallStart = now();
    double untimed = 0.0, untimedCpu = 0.0, untimedThreadCpu = 0.0;
    int framesOffTheRoad = 0;
    int ghostFrames = 0;
    while (static_cast<int>(frameTimes.size()) < frames) {
        if (screens->state != ScreenState::Playing) {
            // A tap leaves each screen: a few frames at most.
            if (++framesOffTheRoad > 100) {
                std::fputs("frame timing: the scripted taps do not start a run\n", stderr);
                return 4;
            }
            const double begin = now();
            const double cpuBegin = cpuSeconds(RUSAGE_SELF);
            const double threadCpuBegin = cpuSeconds(RUSAGE_THREAD);
            pilot.confirm();
            if (runFrame(dt).newRun) {
                ++runs;
                pilot.start();
            }
            glfwSwapBuffers(window);
            glFinish();
            screens->frameDone(now() - begin);
            untimed += now() - begin;
            untimedCpu += cpuSeconds(RUSAGE_SELF) - cpuBegin;
            untimedThreadCpu += cpuSeconds(RUSAGE_THREAD) - threadCpuBegin;
            continue;
        }
        framesOffTheRoad = 0;
        pilot.steer(*screens->game->player, *screens->game->road);
        // glFinish after the screens separates drawing from presenting; the
        // software renderer would finish the drawing in the swap anyway.
        const double begin = now();
        const int level = screens->picture.level();
        runFrame(dt);
        glFinish();
        const double drawn = now();
        glfwSwapBuffers(window);
        glFinish();
        const double end = now();
        screens->frameDone(end - begin);
        if (screens->picture.level() != level) levelChanges.push_back(static_cast<int>(frameTimes.size()) + 1);
        levels.push_back(level);
        if (mae && std::find(maeFrames.begin(), maeFrames.end(), frameTimes.size()) != maeFrames.end()) {
            compareLevels();
        }
        loader->startMusicWhenDecoded();
        best->collect();
        frameTimes.push_back(end - begin);
        screenTimes.push_back(drawn - begin);
        swapTimes.push_back(end - drawn);
        bestDistance = std::max(bestDistance, screens->game->score());
        ghostFrames += screens->game->ghost != nullptr;
    }
    const double wall = now() - wallStart - untimed;
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuStart - untimedCpu;
    const double threadCpu = cpuSeconds(RUSAGE_THREAD) - threadCpuStart - untimedThreadCpu;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));

    std::printf("renderer            %s\n", renderer != nullptr ? renderer : "?");
    std::printf("GL version          %s\n", version != nullptr ? version : "?");
    std::printf("window              %d x %d%s\n", size.width, size.height, fullscreen ? ", fullscreen" : "");
    std::printf("frames with a ghost %d\n", ghostFrames);
    if (!frameTimes.empty()) {
        double mean = 0.0;
        for (double t : frameTimes) mean += t;
        mean /= static_cast<double>(frameTimes.size());
        const double perFrame = 1000.0 / static_cast<double>(frameTimes.size());
        std::printf("frames played       %zu (%d run%s, best distance %lld, step %.4f s)\n", frameTimes.size(), runs,
                    runs == 1 ? "" : "s", static_cast<long long>(bestDistance), static_cast<double>(dt));
        std::printf("frame time median   %.1f ms\n", percentile(frameTimes, 0.5) * 1000.0);
        std::printf("frame time p95      %.1f ms\n", percentile(frameTimes, 0.95) * 1000.0);
        std::printf("frame time p99      %.1f ms\n", percentile(frameTimes, 0.99) * 1000.0);
        std::printf("frame time mean     %.1f ms (max %.1f ms, %.1f frames/s)\n", mean * 1000.0,
                    *std::max_element(frameTimes.begin(), frameTimes.end()) * 1000.0,
                    static_cast<double>(frameTimes.size()) / wall);
        std::printf("  medians           update and render %.1f ms, swap %.1f ms\n",
                    percentile(screenTimes, 0.5) * 1000.0, percentile(swapTimes, 0.5) * 1000.0);
        std::printf("CPU per frame       %.1f ms all threads, %.1f ms main thread\n", cpu * perFrame,
                    threadCpu * perFrame);
        std::printf("picture             %s", pictureChoiceName(choice).c_str());
        for (int level = 0; level < kPictureLevelCount; ++level) {
            std::vector<double> at;
            for (std::size_t i = 0; i < levels.size(); ++i) {
                if (levels[i] == level) at.push_back(frameTimes[i]);
            }
            if (!at.empty()) {
                std::printf("; level %d: %zu frames, median %.1f ms, p95 %.1f ms", level, at.size(),
                            percentile(at, 0.5) * 1000.0, percentile(at, 0.95) * 1000.0);
            }
        }
        std::printf("\n  level changes     %zu", levelChanges.size());
        for (std::size_t i = 0; i < levelChanges.size(); ++i) {
            std::printf("%s%d", i == 0 ? " (from frames " : ", ", levelChanges[i]);
        }
        const std::optional<int> settled = screens->picture.settledLevel();
        std::printf("%s; settled on %s\n", levelChanges.empty() ? "" : ")",
                    settled ? std::to_string(*settled).c_str() : "none");
        if (maeCount > 0) {
            std::printf("picture against full, mean absolute error of the channels (0-255) over %d frames:", maeCount);
            for (int level = 1; level < kPictureLevelCount; ++level) {
                std::printf(" level %d %.2f%s", level, maeSums[static_cast<std::size_t>(level)] / maeCount,
                            level == kLowestPicture ? "\n" : ",");
            }
        }
    }
    std::printf("start to 1st frame  %.0f ms\n", sinceProcessStart * 1000.0);
    std::printf("  of which          %.0f ms before main, %.0f ms GLFW and window, %.0f ms best score and "
                "font, %.0f ms menus (Menu, GameOver, Options, the best run), %.0f ms music (when decoded by "
                "then), %.0f ms first menu frame\n",
                (mainSinceBoot - startedSinceBoot) * 1000.0, (windowReady - mainEntered) * 1000.0,
                (servicesBuilt - windowReady) * 1000.0, (screensBuilt - servicesBuilt) * 1000.0,
                (musicStarted - screensBuilt) * 1000.0, (firstFrame - musicStarted) * 1000.0);
    std::printf("then the game       %.0f ms (plate renderer, Game: textures, ship, shadow map, pause)\n",
                (gameBuilt - firstFrame) * 1000.0);
    std::printf("peak memory         %.1f MiB (ru_maxrss)\n", static_cast<double>(usage.ru_maxrss) / 1024.0);

    if (hashes != nullptr) {
        std::fclose(hashes);
        std::printf("frame hashes        %d frames\n", hashedFrames);
    }
    std::error_code noLog;
    auto logSize = std::filesystem::file_size(sandbox / "message.log", noLog);
    std::printf("message.log         %s\n", noLog ? "empty (no records)" : (std::to_string(logSize) + " bytes").c_str());

    // Taken down as the application does: the screens and the GL services
    // while the context is current, the loader's workers before the Sound
    // goes, a best score on its way saved once the window is gone.
    firstSample.reset();
    screens.reset();
    loader.reset();
    font.reset();
    plates.reset();
    display.reset();
    glfwDestroyWindow(window);
    best.reset();
    sound.reset();
    events.reset();
    input.reset();
    glfwTerminate();
    if (chdir("/") == 0) {
        std::error_code ignored;
        std::filesystem::remove_all(sandbox, ignored);
    }
    return 0;
}
