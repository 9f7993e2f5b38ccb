#pragma once
// The running game and its render passes.

#include <cstdint>
#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "game/camera.h"
#include "game/picture.h"
#include "game/screen.h"
#include "game/screenrules.h"
#include "orvo3d/opengl.h"
#include "orvo3d/staticmodel.h"
#include "sim/player.h"
#include "sim/recording.h"

// ---- Render passes ---------------------------------------------------------

// Size of the shadow pass's depth map, in texels per side (the full
// picture's; a lower picture level may draw a smaller one).
constexpr int kShadowMapSize = 4096;

// Builds the shadow pass's depth-only framebuffer: a float depth texture of
// size x size with nearest filtering, clamped to a border at the farthest
// depth (so everything outside the map is lit), no colour buffer. Leaves the
// window's framebuffer bound. Returns false when the framebuffer is
// incomplete.
bool createShadowMap(GlFramebuffer& framebuffer, GlTexture& depthTexture, int size = kShadowMapSize);

// Starts the shadow pass: front faces culled (only the back faces seen from
// the light are written), the depth map of size x size as target and
// cleared. Casters then draw themselves with the context it returns.
RenderContext setUpShadowPass(GLuint shadowFramebuffer, int size = kShadowMapSize);

// Starts the main pass: the whole target, cleared to clearColor, the depth
// map on texture unit 0 for the depthMap samplers, back faces culled. Returns
// the context to draw the pass with.
RenderContext setUpMainPass(const RenderTarget& target, GLuint shadowDepthTexture, glm::vec3 clearColor = kSkyColor);

// ---- Game ------------------------------------------------------------------

class Font;
class PlateRenderer;
class Road;
class TrackView;
class ShipView;
class Stars;
class Pause;
class Presenter;

// The running game: the run's road and ship, and their look (track, ship,
// background, pause overlay and the shadow map shared by everything that
// casts or receives shadows).
class Game {
public:
    // Builds the looks (the plates drawn with `plates`, the texts written
    // with `font`, the ship taken from `models` when it holds it) and a
    // first run whose HUD shows `best`. Throws Orvo3D::LoggedException.
    Game(PlateRenderer& plates, Font& font, std::int64_t best, StaticModelPreloads* models = nullptr);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Starts a new run on the same road: a new road whose update count goes
    // on from the last one's, the player reset with `best`, unpaused. The run
    // is recorded from its first step, and ghostRun (when set) flies beside
    // it as the ghost.
    void reset(std::int64_t best);
    // Shows a recorded run instead of playing: its road and ship as they
    // were, stepped by watchStep at the pace it was played. The next reset
    // carries on the update count of the last run played, not of this one.
    void watch(std::shared_ptr<const Recording> run, std::int64_t best);
    // The watched run on by `dt` of its own time; it stays where it ended.
    void watchStep(float dt);
    // The playing screen's rules on this frame: a step (stepGame) with the
    // frame's snapshot, answered by answerEvents.
    Outcome update(FrameInput& frame);
    // One step of the game with this step's input (stepGame): plays nothing
    // and stores nothing; it tells what happened.
    Events step(float dt, InputSnapshot& input);
    // Shadow pass into the depth map, then the main pass into the target,
    // with the picture of `level`. Full draws as the game always drew; a
    // lower level draws its scene offscreen at its size and scales it over
    // the target, and the score and the pause at the target's own size on
    // top. A lower level whose targets cannot be made is recorded once and
    // the game is drawn in full from then on (lowerLevelsFailed).
    void render(const RenderTarget& target, const PictureLevel& level = kPictureLevels[kFullPicture]);
    std::int64_t score() const;
    // How far the player is ahead of the ghost (negative: behind), in the
    // score's units; nothing without a ghost.
    std::optional<std::int64_t> ghostLead() const;

    std::unique_ptr<Road> road;
    std::unique_ptr<Player> player;
    std::unique_ptr<TrackView> track;
    std::unique_ptr<ShipView> ship;
    std::unique_ptr<Stars> stars;
    std::unique_ptr<Pause> pauseOverlay;
    PauseState pause;
    GlFramebuffer shadowFramebuffer;
    GlTexture shadowDepthTexture;
    int shadowMapSize = kShadowMapSize;
    // A lower level's scene, drawn offscreen; none while the scene is
    // drawn straight into the target.
    std::unique_ptr<Presenter> scene;
    // A lower level's background, the star field and the nebula over it,
    // drawn smaller than its scene; none when it is drawn at the scene's size.
    std::unique_ptr<Presenter> background;
    bool lowerLevelsFailed = false;

    // This run's recording: every step stepRun takes, with its input.
    Recorder recorder;
    // The best run as a ghost: its recording (none when there is no usable
    // one, or the ghost is turned off) and its re-run beside this run.
    std::shared_ptr<const Recording> ghostRun;
    std::unique_ptr<RecordedRun> ghost;
    // The run being watched (none while playing), its next step, and how
    // far into it the watching is.
    std::shared_ptr<const Recording> watchedRun;
    std::size_t watchedNext = 0;
    float watchTime = 0.0f;

private:
    // The ghost's ship, translucent over the road, and the lead under the
    // score.
    void renderGhost(const RenderContext& mainPass) const;
    void renderGhostLead() const;
    // The update count the next run's road starts from.
    std::uint32_t nextUpdates = 0;

    // Makes what `level` draws with for `target`: its shadow map, its scene
    // and star sheet. False, recorded, when they cannot be had.
    bool prepare(const PictureLevel& level, const RenderTarget& target);
    bool resizeShadowMap(int size);
};
