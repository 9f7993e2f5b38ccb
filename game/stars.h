#pragma once
// The space background: one screen-filling rectangle whose fragment shader
// scatters two layers of stars from value noise. Fixed to the screen; the
// density follows the window width.

#include <memory>

#include "game/screen.h"
#include "orvo3d/opengl.h"
#include "orvo3d/shader.h"

class Presenter;

class Stars {
public:
    // Needs a current GL context. Throws Orvo3D::LoggedException when the
    // buffer, the vertex array or the shader cannot be made.
    Stars();
    ~Stars();
    Stars(const Stars&) = delete;
    Stars& operator=(const Stars&) = delete;

    // distance is a colour weight: 1 gives white stars, 0 red ones; about
    // one dense-layer cell per pixel across `width`, the picture's width.
    // The caller switches the depth test off around the call.
    void render(float distance, int width);

    // The field as a sheet of sheetWidth x sheetHeight pixels, which a lower
    // picture level scales over its scene instead of drawing the field at
    // every pixel. The field never changes, so the sheet is drawn once, here,
    // and again only when the sheet's size, the colour weight or the
    // density `width` changes. Throws Orvo3D::LoggedException when the
    // sheet cannot be made.
    void prepareSheet(float distance, int width, int sheetWidth, int sheetHeight);
    // Scales the prepared sheet over the whole of `onto`, leaving it bound.
    void renderSheet(const RenderTarget& onto);
    // Gives the sheet's memory back.
    void dropSheet();

    GlBuffer vbo;
    GlVertexArray vao;
    std::unique_ptr<Shader> shader;

private:
    std::unique_ptr<Presenter> sheet;
    float sheetDistance = 0.0f;
    int sheetDensity = 0;
};
