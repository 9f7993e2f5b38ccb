/*
 * Draws the title screen over the star field and hands its input to updateMenu, the screen's
 * rules. The Menu object owns the stars and the selection that both of these use.
 */
#include "game/menu.h"

#include <cstdio>

#include <glm/glm.hpp>

#include "game/font.h"
#include "game/stars.h"
#include "orvo3d/opengl.h"

namespace {

constexpr glm::vec3 kBestColor{0.12f, 0.3f, 0.156f};

}  // namespace

// The selection starts on the first entry, START.
Menu::Menu(Font& textFont) : font(textFont) {
    stars = std::make_unique<Stars>();
    selection = 0;
}

Menu::~Menu() = default;

Outcome Menu::update(FrameInput& frame, bool watchShown) { return updateMenu(selection, frame.input, watchShown); }

void Menu::render(const RenderTarget& target, std::int64_t best, bool watchShown) {
    clearScreen(target);
    // The stars are drawn with the depth test off, and it is switched back on before the text.
    glDisable(GL_DEPTH_TEST);
    stars->render(1.0f, target.width);
    glEnable(GL_DEPTH_TEST);

    font.drawCentered("Vimbrot", 960.0f, 570.0f, 224.0f, kTitleColor);
    char bestText[64];
    std::snprintf(bestText, sizeof bestText, "Best %lld", static_cast<long long>(best));
    font.drawCentered(bestText, 960.0f, 460.0f, 64.0f, kBestColor);
    // What a selection number means depends on watchShown: with WATCH shown, 1 is WATCH, 2 OPTIONS
    // and 3 EXIT; without it, 1 is OPTIONS and 2 EXIT.
    if (watchShown) {
        // One entry more in the same room: each a little smaller.
        font.drawCentered("START", 960.0f, 290.0f, 90.0f, selection == 0 ? kSelectedColor : kEntryColor);
        font.drawCentered("WATCH", 960.0f, 200.0f, 64.0f, selection == 1 ? kSelectedColor : kEntryColor);
        font.drawCentered("OPTIONS", 960.0f, 115.0f, 64.0f, selection == 2 ? kSelectedColor : kEntryColor);
        font.drawCentered("EXIT", 960.0f, 30.0f, 64.0f, selection == 3 ? kSelectedColor : kEntryColor);
        return;
    }
    font.drawCentered("START", 960.0f, 260.0f, 100.0f, selection == 0 ? kSelectedColor : kEntryColor);
    // Far enough apart that no entry's strokes come near another's.
    font.drawCentered("OPTIONS", 960.0f, 150.0f, 72.0f, selection == 1 ? kSelectedColor : kEntryColor);
    font.drawCentered("EXIT", 960.0f, 40.0f, 80.0f, selection == 2 ? kSelectedColor : kEntryColor);
}
