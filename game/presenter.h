#pragma once
// A picture drawn offscreen and then scaled onto another framebuffer.
//
// In fullscreen the game still draws at its window size, into an offscreen
// 4x multisampled target of that size; the target is resolved and scaled
// onto the whole screen with its shape kept, black bars where the shapes
// differ. In a window the multisampled picture is a WindowPicture, resolved
// into the window as it is, pixel for pixel.
//
// A lower picture level draws its 3D scene the same way, smaller and with
// fewer samples, and stretches it over the window's picture; the star
// field's sheet is one too.

#include <memory>

#include "orvo3d/opengl.h"

class Shader;

// A 4x multisampled picture of the window's size, kept as the window's own
// buffer is kept, and resolved into the window before the swap: the resolve
// a multisampled window makes in its swap, made by hand. The window itself
// then has one sample a pixel, so a frame that needs no samples (a lower
// picture level) draws straight into it and pays for neither the samples
// nor the resolve.
class WindowPicture {
public:
    // Throws Orvo3D::LoggedException when the target cannot be had.
    WindowPicture(int width, int height, int samples = 4);
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    GLuint framebuffer() const { return target.get(); }

    // Resolves the picture into `destination`, a framebuffer of its size,
    // and leaves `destination` bound.
    void resolveInto(GLuint destination);

    // The multisampled colour texture, for read-backs; its rows are kept
    // top row first when `topRowFirst` (as the window's are), so a texel
    // fetch of row y reads the picture's row height - 1 - y.
    GLuint colourTexture() const { return colour.get(); }

    int width;
    int height;
    int samples;
    bool topRowFirst = false;

private:
    GlTexture colour;
    GlTexture depth;
    GlFramebuffer target;
};

// A rectangle of the screen in pixels, origin bottom-left.
struct ScreenRect {
    int x;
    int y;
    int width;
    int height;
};

// Where a picture lands on a screen: as large as fits with its aspect kept,
// centred (a bar's odd pixel goes to the top or the right).
ScreenRect fitPicture(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight);

// How the picture is sampled onto the screen, by its scale: a copy at 1,
// bilinear when made larger, the area mean when made smaller (bilinear
// would skip texels there and thin strokes of the text would break up).
enum class PresentFilter : int { Copy = 0, Bilinear = 1, AreaMean = 2 };
PresentFilter filterFor(int pictureWidth, int pictureHeight, const ScreenRect& placed);

class Presenter {
public:
    // Makes the target of width x height with `samples` samples a pixel
    // (1: a plain texture, nothing to resolve) and the program that scales
    // it. Throws Orvo3D::LoggedException, naming `purpose`, when either
    // cannot be had.
    Presenter(int width, int height, int samples = 4, const char* purpose = "the fullscreen picture");
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // The framebuffer the screens draw into.
    GLuint framebuffer() const;

    // Resolves the target and draws it onto `destination`, a framebuffer of
    // screenWidth x screenHeight, bars black. The GL state the screens rely
    // on (viewport, tests, bindings, clear colour) is left as it was.
    void present(GLuint destination, int screenWidth, int screenHeight);

    // Resolves the target and scales it over the whole of `destination`, a
    // framebuffer of destinationWidth x destinationHeight, with the filter
    // its scale takes; nothing is cleared, and `destination` is left bound.
    // The rest of the GL state the screens rely on is left as it was.
    void stretch(GLuint destination, int destinationWidth, int destinationHeight);

    int width;
    int height;
    int samples;

private:
    void resolve();
    void draw(const ScreenRect& placed);

    GlTexture sampleColour;  // multisampled colour, when there are samples
    GlTexture sampleDepth;   // and its depth and stencil
    GlFramebuffer target;
    GlTexture resolved;      // one sample per pixel, what is scaled
    GlFramebuffer resolvedFramebuffer;
    GlBuffer vbo;
    GlVertexArray vao;
    std::unique_ptr<Shader> shader;
};
