/*
 * Draws the options screen and passes its input, with the view of the current settings, to
 * updateOptions. The page and the highlighted row come from state, which the rules change; render
 * only reads state and the view. It lays each row out at a fixed height from the top. On the
 * controls page it also adds, under each movable key, the other keys and pad controls of its
 * action.
 */
#include "game/options.h"

#include <string>

#include <glm/glm.hpp>

#include "game/font.h"
#include "game/keynames.h"
#include "game/stars.h"
#include "orvo3d/opengl.h"
#include "platform/settings.h"

namespace {

constexpr glm::vec3 kValueColor{0.12f, 0.3f, 0.156f};
// The rows, from the top, in the menu's units (1920 wide).
constexpr float kFirstRow = 500.0f;
// Row i is centred at 500 - 80 i, so the controls page's BACK row (index 5) sits at 100.
constexpr float kRowStep = 80.0f;
constexpr float kRowHeight = 56.0f;

std::string percent(int value) { return std::to_string(value) + "%"; }

// Choices 0 and 1 are AUTO and FULL; any other choice is written with its entry of
// kPictureChoices.
std::string pictureName(int choice) {
    switch (choice) {
        case 0: return "AUTO";
        case 1: return "FULL";
        default: return "LEVEL " + std::string(kPictureChoices[choice]);
    }
}

// The keys of an action besides its movable one, and its pad control.
std::string alsoText(const OptionsView& view, Action action, int movable) {
    std::string text;
    // The first kBoundActions entries of view.keys are the movable keys and the rest are the fixed
    // ones. A fixed key equal to the movable one is skipped, so it is not named twice.
    for (std::size_t i = static_cast<std::size_t>(kBoundActions); i < view.keys.size(); ++i) {
        const auto& [key, bound] = view.keys[i];
        if (bound != action || key == movable) continue;
        text += "  " + shownKeyName(key);
    }
    // There is one pad label per movable slot, in slot order, and the fourth (the pause slot)
    // names two controls. A label is shown for every slot whose action is this one.
    static constexpr const char* kPad[] = {"PAD LEFT", "PAD RIGHT", "PAD A", "PAD START  PAD B"};
    for (int i = 0; i < kBoundActions; ++i) {
        if (view.keys[static_cast<std::size_t>(i)].second == action) text += "  " + std::string(kPad[i]);
    }
    return text;
}

}  // namespace

Options::Options(Font& textFont) : font(textFont) { stars = std::make_unique<Stars>(); }

Options::~Options() = default;

Outcome Options::update(FrameInput& frame, const OptionsView& view) { return updateOptions(state, view, frame); }

void Options::render(const RenderTarget& target, const OptionsView& view) {
    clearScreen(target);
    glDisable(GL_DEPTH_TEST);
    stars->render(1.0f, target.width);
    glEnable(GL_DEPTH_TEST);

    const bool controls = state.page == OptionsState::Page::Controls;
    font.drawCentered(controls ? "Controls" : "Options", 960.0f, 640.0f, 150.0f, kTitleColor);
    auto row = [&](int index, const std::string& text) {
        const glm::vec3 color = index == state.row ? kSelectedColor : kEntryColor;
        font.drawCentered(text.c_str(), 960.0f, kFirstRow - kRowStep * static_cast<float>(index), kRowHeight, color);
    };
    if (!controls) {
        // The place is also the row index, so the highlight follows state.row whatever rows
        // optionsRowAt gives for this view.
        for (int place = 0; place < optionsRowCount(view); ++place) {
            switch (optionsRowAt(place, view)) {
                case OptionsRow::Music:
                    row(place, "MUSIC  " + percent(view.musicVolume) + (view.muted ? "  MUTED" : ""));
                    break;
                case OptionsRow::Effects:
                    row(place, "EFFECTS  " + percent(view.effectsVolume) + (view.muted ? "  MUTED" : ""));
                    break;
                case OptionsRow::Display:
                    row(place, std::string("DISPLAY  ") + (view.fullscreen ? "FULLSCREEN" : "WINDOW"));
                    break;
                case OptionsRow::Picture: row(place, "PICTURE  " + pictureName(view.picture)); break;
                case OptionsRow::Ghost: row(place, std::string("GHOST  ") + (view.ghost ? "ON" : "OFF")); break;
                case OptionsRow::Controls: row(place, "CONTROLS"); break;
                case OptionsRow::Back: row(place, "BACK"); break;
            }
        }
        return;
    }
    static constexpr const char* kNames[] = {"LEFT", "RIGHT", "JUMP", "PAUSE"};
    for (int i = 0; i < kBoundActions; ++i) {
        const auto& [key, action] = view.keys[static_cast<std::size_t>(i)];
        // While a new key is awaited for this row, the prompt takes the place of the key's name.
        const bool waiting = state.waitingForKey && state.row == i;
        row(i, std::string(kNames[i]) + "  " + (waiting ? "PRESS A KEY" : shownKeyName(key)));
        // The keys that stay, and the pad's, in small beside the row.
        font.drawCentered(alsoText(view, action, key).c_str(), 960.0f,
                          kFirstRow - kRowStep * static_cast<float>(i) - 22.0f, 20.0f, kValueColor);
    }
    // RESET and BACK follow the four movable actions, at rows 4 and 5.
    row(4, "RESET");
    row(5, "BACK");
    if (!state.message.empty()) font.drawCentered(state.message.c_str(), 960.0f, 40.0f, 40.0f, kTitleColor);
}
