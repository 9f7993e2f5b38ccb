#include "game/ship.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "game/font.h"
#include "game/screen.h"
#include "orvo3d/hash.h"
#include "orvo3d/shader.h"
#include "orvo3d/staticmodel.h"
#include "sim/player.h"

namespace {

// Its GL checks are recorded under the player's module, as they always were.
constexpr const char* kModule = "game/player";

// The ghost shows the road through it; the lead is green ahead, red behind.
constexpr float kGhostAlpha = 0.4f;
constexpr glm::vec3 kAheadColor{0.3f, 1.0f, 0.4f};
constexpr glm::vec3 kBehindColor{1.0f, 0.35f, 0.3f};

}  // namespace

ShipView::ShipView(Font& textFont, StaticModelPreloads* preloads)
    : ShipView(textFont, std::make_unique<StaticModel>("data/ship", preloads)) {}

ShipView::ShipView(Font& textFont, std::unique_ptr<StaticModel> shipModel)
    : model(std::move(shipModel)), font(textFont) {}

ShipView::~ShipView() = default;

void ShipView::render(const Player& player, const RenderContext& context) const {
    renderModel(player, context);
    if (!context.isShadowPass()) renderScore(player);
}

void ShipView::renderModel(const Player& player, const RenderContext& context) const {
    // The ship always sits at render z = 2.5; the road moves past it.
    drawModel(player, context, 2.5f);
}

void ShipView::renderGhost(const Player& ghost, float distance, const RenderContext& context) const {
    // Ahead on the road is further down -z, as the plates are drawn.
    const float z = 2.5f - (ghost.z - distance);
    // Its depth first, so that only its nearest surface is seen through,
    // once: the ship's parts overlap.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    drawModel(ghost, context, z);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Then blended at a fixed strength through the blend colour, so that
    // the ship's own shader serves unchanged.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendColor(0.0f, 0.0f, 0.0f, kGhostAlpha);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    drawModel(ghost, context, z);
    glBlendColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDisable(GL_BLEND);
    glDepthFunc(GL_LESS);
}

void ShipView::renderLead(std::int64_t lead) const {
    constexpr float kRight = 1910.0f;
    constexpr float kBaseline = 650.0f;
    constexpr float kHeight = 40.0f;
    const glm::vec3 color = lead >= 0 ? kAheadColor : kBehindColor;
    const std::string digits = std::to_string(lead < 0 ? -lead : lead);
    font.drawRightAligned(digits.c_str(), kRight, kBaseline, kHeight, color);
    if (lead == 0) return;
    // The sign before the digits. The font has a minus and no plus: a plus
    // is the minus crossed by a shorter I, centred on the minus's middle
    // (glyph units are height / 7.5; the minus spans 1 to 7 at 4, an I's
    // stroke sits at 4 of its own, and the font moves an I 1.7 units left).
    const float unit = kHeight / 7.5f;
    const float sign = kRight - font.layoutText(digits.c_str(), 0.0f, 0.0f, kHeight, color, false) -
                       font.layoutText("-", 0.0f, 0.0f, kHeight, color, false);
    font.layoutText("-", sign, kBaseline, kHeight, color, true);
    if (lead > 0) {
        const float bar = 0.75f * kHeight;
        const float barUnit = bar / 7.5f;
        font.layoutText("I", sign + 4.0f * unit - 4.0f * barUnit + 1.7f * barUnit, kBaseline + 4.0f * unit - 4.0f * barUnit,
                        bar, color, true);
    }
    checkGLError(kModule, __LINE__);
}

void ShipView::drawModel(const Player& player, const RenderContext& context, float z) const {
    const bool shadow = context.isShadowPass();
    Shader* shader = shadow ? model->shadowShader.get() : model->staticShader.get();
    glBindBuffer(GL_ARRAY_BUFFER, model->vbo.get());
    glBindVertexArray(model->vao.get());
    glUseProgram(shader->program.get());
    if (!shadow) {
        glUniform3fv(shader->uniformLocation(UNIFORM("lightPosition")), 1, &context.light[0]);
        glUniform3fv(shader->uniformLocation(UNIFORM("camPosition")), 1, &context.camera[0]);
        glUniform1f(shader->uniformLocation(UNIFORM("ticks")), player.time);
        glUniformMatrix4fv(shader->uniformLocation(UNIFORM("view")), 1, GL_FALSE, &context.view[0][0]);
        glUniformMatrix4fv(shader->uniformLocation(UNIFORM("projection")), 1, GL_FALSE, &context.projection[0][0]);
    }
    glUniformMatrix4fv(shader->uniformLocation(UNIFORM("lightSpaceMatrix")), 1, GL_FALSE, &context.lightSpace[0][0]);

    glm::mat4 transform = glm::translate(glm::mat4(1.0f), glm::vec3(player.x, player.y, z));
    if (player.fallen || (player.inAir && player.verticalSpeed != 0.0f)) {
        transform = glm::rotate(transform, player.verticalSpeed / 20.0f * 0.3f, glm::vec3(1.0f, 0.0f, 0.0f));
    }
    if (player.steering == 1) transform = glm::rotate(transform, 0.05f, glm::vec3(0.0f, 1.0f, 0.0f));
    if (player.steering == 2) transform = glm::rotate(transform, -0.05f, glm::vec3(0.0f, 1.0f, 0.0f));
    glUniformMatrix4fv(shader->uniformLocation(UNIFORM("model")), 1, GL_FALSE, &transform[0][0]);

    constexpr std::uint32_t kFire = hashName("Fire");
    constexpr std::uint32_t kNearFire = hashName("NearFire");
    for (const StaticModelPart& part : model->parts) {
        if (!shadow) {
            int look = part.materialNameHash == kFire ? 1 : part.materialNameHash == kNearFire ? 2 : 0;
            glUniform1i(shader->uniformLocation(UNIFORM("colorOverride")), look);
            if (part.hasTexture) {
                glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_2D, part.texture);
                glUniform1i(shader->uniformLocation(UNIFORM("inputTexture")), 1);
            }
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(part.firstFace * 3), static_cast<GLsizei>(part.faceCount * 3));
    }
    checkGLError(kModule, __LINE__);
}

void ShipView::renderScore(const Player& player) const {
    char text[32];
    const std::int64_t current = player.score();
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(current));
    font.drawRightAligned(text, 1910.0f, 760.0f, 80.0f, kTitleColor);
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::max(player.best, current)));
    const float brightness = player.best > current ? 0.6f : 1.75f;
    font.drawRightAligned(text, 1910.0f, 700.0f, 40.0f, kTitleColor * brightness);
    checkGLError(kModule, __LINE__);
}
