#pragma once
// The window or borderless fullscreen. F11 and Alt+Enter ask for a switch
// (a frame command); it is made between frames, on the monitor that
// holds the window's centre (the application remembers the mode a frame
// ends up in, in the settings). Fullscreen
// keeps the monitor's own video mode and draws through the Presenter. The
// game's window has one sample a pixel: a frame that wants the multisampled
// picture (every frame but those of a lower picture level) draws into a
// WindowPicture that is resolved into the window; the others draw straight
// into the window. In fullscreen the same choice is made between two
// pictures of the window's size that the Presenter puts on the screen. A
// window that has samples of its own is drawn into directly, whatever the
// frame.

#include <memory>
#include <vector>

#include "game/mainloop.h"
#include "game/screen.h"

struct GLFWwindow;
class Presenter;
class WindowPicture;

// A monitor's area on the desktop, in screen coordinates.
struct MonitorArea {
    int x;
    int y;
    int width;
    int height;
};

// The index of the monitor holding the point, else of the one nearest to
// it; -1 when there is none.
int monitorAt(const std::vector<MonitorArea>& monitors, int x, int y);

class DisplayMode {
public:
    // The window, of `size`, is open with its context current; a window to
    // start in fullscreen is still hidden and is shown on its monitor.
    DisplayMode(GLFWwindow* window, WindowSize size, bool fullscreen);
    ~DisplayMode();
    DisplayMode(const DisplayMode&) = delete;
    DisplayMode& operator=(const DisplayMode&) = delete;

    // Before a frame's screens: switches once for each of the frame's
    // `toggles` (an even number leaves the mode as it was, unswitched), and
    // gives the picture the screens draw into: multisampled unless the
    // frame says it needs no samples (`multisampled` false), which in a
    // window is the window's own framebuffer.
    RenderTarget beginFrame(int toggles = 0, bool multisampled = true);
    // After them, before the swap: in fullscreen, puts the picture on the
    // screen; in a window, resolves the multisampled picture into it when
    // the frame drew one.
    void endFrame();

    // The window's multisampled picture when the frame being drawn is in
    // it, else null: for read-backs of the frame's samples.
    const WindowPicture* framePicture() const { return inPicture ? picture.get() : nullptr; }

    bool fullscreen() const;
    // Switches to the other mode.
    void toggle();

private:
    void enter();
    void leave();

    GLFWwindow* window;
    WindowSize size;
    // In fullscreen: the 4x multisampled picture, and for the frames that
    // want no samples one of a sample a pixel, made on the first such frame
    // (when it cannot be made, recorded once, they draw into the first);
    // and the one the frame being drawn is in.
    std::unique_ptr<Presenter> presenter;
    std::unique_ptr<Presenter> straightPresenter;
    bool straightFailed = false;
    Presenter* framePresenter = nullptr;
    // Whether the window's own framebuffer is multisampled.
    bool windowSampled = false;
    // The window's multisampled picture, made on the first frame that wants
    // it and kept; whether the frame being drawn is in it; and whether it
    // could not be made (recorded once: the window is then drawn into).
    std::unique_ptr<WindowPicture> picture;
    bool inPicture = false;
    bool pictureFailed = false;
};
