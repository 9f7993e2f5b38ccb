#pragma once
// The player's ship on screen: its model drawn where the simulation put it,
// and the score texts.

#include <cstdint>
#include <memory>

#include "game/camera.h"

#include "orvo3d/staticmodel.h"

class Font;
class Player;

class ShipView {
public:
    // Loads the ship model "data/ship" (from `preloads` when it holds it);
    // the score texts are written with `font`.
    ShipView(Font& font, StaticModelPreloads* preloads = nullptr);
    ShipView(Font& font, std::unique_ptr<StaticModel> shipModel);
    ~ShipView();
    ShipView(const ShipView&) = delete;
    ShipView& operator=(const ShipView&) = delete;

    // The ship in either pass; the score texts in the main pass.
    void render(const Player& player, const RenderContext& context) const;
    // The two parts of that, for a scene drawn apart from its texts: the
    // ship in either pass, and the score texts over the whole viewport.
    void renderModel(const Player& player, const RenderContext& context) const;
    void renderScore(const Player& player) const;
    // Another run's ship as a ghost in the main pass, after everything
    // solid: translucent, casting no shadow, placed by its distance from the
    // road's `distance`, where the player's ship sits.
    void renderGhost(const Player& ghost, float distance, const RenderContext& context) const;
    // How far the player is ahead of the ghost (+) or behind it (-), under
    // the score.
    void renderLead(std::int64_t lead) const;

    std::unique_ptr<StaticModel> model;

private:
    // The model at render depth z (the player's ship sits at 2.5).
    void drawModel(const Player& player, const RenderContext& context, float z) const;

    Font& font;
};
