#pragma once
// The options screen: its two pages (the options, and the controls with
// their keys) in the menu's look, over the star field.

#include <memory>

#include "game/screen.h"
#include "game/screenrules.h"

class Font;
class Stars;

class Options {
public:
    // Writes with `font`. Throws Orvo3D::LoggedException as the star field does.
    explicit Options(Font& font);
    ~Options();
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    // The options' rules (updateOptions) on this frame's input, with what the
    // page shows.
    Outcome update(FrameInput& frame, const OptionsView& view);
    // The page, showing `view`.
    void render(const RenderTarget& target, const OptionsView& view);

    OptionsState state;
    std::unique_ptr<Stars> stars;

private:
    Font& font;
};
