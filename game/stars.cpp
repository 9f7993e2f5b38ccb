/*
 * Draws the star background as one screen-filling quad. The constructor builds the quad's buffer,
 * vertex array and shader. render sets the colour weight and density uniforms and draws the quad.
 * prepareSheet draws the field once into an offscreen Presenter, which renderSheet then stretches
 * onto a target. The sheet is cached until its size, weight or density changes, or dropSheet frees
 * it.
 */
#include "game/stars.h"

#include "game/presenter.h"
#include "game/screen.h"
#include "orvo3d/log.h"
#include "orvo3d/shader.h"

namespace {

constexpr const char* kModule = "game/stars";

// Each vertex is six floats: a position (3) and texture coordinates (3), as the two bindAttribute
// calls read them.
constexpr GLsizei kStride = 6 * sizeof(float);

}  // namespace

Stars::Stars() {
    vbo = makeVertexBuffer(kScreenQuad, sizeof(kScreenQuad), "stars", kModule, __LINE__);
    vao = makeVertexArray("stars", kModule, __LINE__);
    shader = std::make_unique<Shader>("shaders/stars.vert", "shaders/stars.frag");
    bindAttribute(shader->program.get(), "inPosition", 3, GL_FLOAT, GL_FALSE, kStride, 0, kModule, __LINE__);
    bindAttribute(shader->program.get(), "inTexCoords", 3, GL_FLOAT, GL_FALSE, kStride, 3 * sizeof(float), kModule,
                  __LINE__);
    checkGLError(kModule, __LINE__);
}

Stars::~Stars() = default;

void Stars::render(float distance, int width) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo.get());
    glBindVertexArray(vao.get());
    glUseProgram(shader->program.get());
    glUniform1f(shader->uniformLocation(UNIFORM("distance")), distance);
    // About one dense-layer cell per pixel across the window.
    glUniform1i(shader->uniformLocation(UNIFORM("stars")), width);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    checkGLError(kModule, __LINE__);
}

void Stars::prepareSheet(float distance, int width, int sheetWidth, int sheetHeight) {
    // Exact comparison: any change in size, weight or density redraws the sheet.
    if (sheet && sheet->width == sheetWidth && sheet->height == sheetHeight && sheetDistance == distance &&
        sheetDensity == width) {
        return;
    }
    // The old sheet is freed before the new one is made, so the two never hold memory at once.
    sheet.reset();
    auto made = std::make_unique<Presenter>(sheetWidth, sheetHeight, 1, "the star field's sheet");
    // The caller's viewport, draw framebuffer and depth test are saved here and restored after the
    // draw.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, made->framebuffer());
    glViewport(0, 0, sheetWidth, sheetHeight);
    glDisable(GL_DEPTH_TEST);
    render(distance, width);
    if (depthTest) glEnable(GL_DEPTH_TEST);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    sheet = std::move(made);
    sheetDistance = distance;
    sheetDensity = width;
}

void Stars::renderSheet(const RenderTarget& onto) {
    // With no prepared sheet, nothing is drawn.
    if (sheet) sheet->stretch(onto.framebuffer, onto.width, onto.height);
}

void Stars::dropSheet() { sheet.reset(); }
