#include "game/application.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include "game/bestscore.h"
#include "game/displaymode.h"
#include "game/font.h"
#include "game/plate.h"
#include "game/playeroptions.h"
#include "game/screenmachine.h"
#include "game/settingswriter.h"
#include "game/startup.h"
#include "orvo3d/sound.h"

Application::GlfwSession::~GlfwSession() { glfwTerminate(); }

void Application::WindowDeleter::operator()(GLFWwindow* window) const { glfwDestroyWindow(window); }

Application::Application(const Settings& remembered)
    : settings(std::make_unique<SettingsWriter>()),
      options(std::make_unique<PlayerOptions>(remembered, input, *settings)),
      loader(std::make_unique<StartupLoader>(sound)) {
    // Before the window: a pad plugged in at start is then already mapped.
    loadPadMappings();
}

Application::~Application() {
    // The screens first: their GL objects go while the context is current.
    screens.reset();
    // The loader's workers are waited for before the Sound they decode
    // into can go; nothing is left running for the exit handlers.
    loader.reset();
    // The shared GL services, still with the context current.
    font.reset();
    plates.reset();
    // The fullscreen picture's target, a GL object too.
    display.reset();
    // The window (and its context) before GLFW ends.
    window.reset();
    // The window is gone; a best score or settings still on their way to the
    // disk are not: they are waited for and their records written.
    best.reset();
    options.reset();
    settings.reset();
    // The Sound closes the audio device; the members then go in the reverse
    // of their declaration, and glfwTerminate ends GLFW last.
    sound.reset();
}

bool Application::openWindow(bool fullscreen) {
    window.reset(openGameWindow(size, fullscreen));
    if (window == nullptr) return false;
    input.releaseFrames = 3;  // a released key stays a tap for 3 game updates
    events.attach(window.get());
    display = std::make_unique<DisplayMode>(window.get(), size, fullscreen);
    return true;
}

void Application::watchFirst(std::shared_ptr<const Recording> recording) { screens->watch(std::move(recording)); }

void Application::buildScreens() {
    best = std::make_unique<BestScore>();
    font = Font::withGlObjects();
    screens = std::make_unique<ScreenMachine>(ScreenServices{sound, *best, input, *options}, *font);
    loader->startMusicWhenDecoded();
}

void Application::buildGame() {
    plates = std::make_unique<PlateRenderer>(loader->images());
    screens->buildGame(*plates, loader->models());
}

void Application::carryOut(const FrameCommands& commands) {
    // Each M mutes or unmutes at once and is kept for the next start.
    for (int i = 0; i < commands.muteToggles; ++i) {
        const bool mute = !Sound::isMuted();
        Sound::setMuted(mute);
        settings->change(SettingKey::Mute, mute);
    }
}

RenderTarget Application::beginFrame(const FrameCommands& commands) {
    const bool fullscreen = display->fullscreen();
    const RenderTarget target = display->beginFrame(commands.displayToggles, screens->multisampledFrame());
    // The mode the frame ends up in: a switch that failed is not kept.
    if (display->fullscreen() != fullscreen) settings->change(SettingKey::Fullscreen, display->fullscreen());
    return target;
}

void Application::run() {
    bool quit = false;
    double frameStart = 0.0;
    while (true) {
        const double elapsed = waitForFrame(window.get(), frameStart, quit, input, pads);
        frameStart = glfwGetTime();
        FrameCommands commands = events.takeCommands();
        commands.quit = quit;
        // The options' display switch is the frame's like F11's.
        commands.displayToggles += options->takeDisplayToggles();
        carryOut(commands);
        if (input.takeInterruption()) screens->interrupt();
        const RenderTarget target = beginFrame(commands);
        options->fullscreen = display->fullscreen();
        FrameInput frame = collectFrame(input, screens->state, frameStep(elapsed), commands);
        const Outcome outcome = screens->frame(frame, target);
        display->endFrame();
        glfwSwapBuffers(window.get());
        screens->frameDone(glfwGetTime() - frameStart);
        loader->startMusicWhenDecoded();
        best->collect();
        settings->collect();
        if (quit || outcome.quit) break;
        // Nothing the menu does not show stands before its first frame; the
        // game is built while that frame is on the screen, and is there
        // before the next frame's input could ask for a run.
        if (plates == nullptr) buildGame();
    }
}
