#pragma once
// How much picture a run draws. A picture level is a plain set of settings;
// Full is the picture as the game always drew it, and each lower level gives
// up a little more, least visible first: the shadow map's size, then
// multisampling, then the 3D scene's resolution (drawn smaller offscreen and
// scaled onto the window, the texts still drawn at the window's own size on
// top), and the background's: the star field and the nebula under the road.
//
// The player chooses Auto, Full or one lower level held fixed. Auto starts
// at Full (or at the level an earlier start settled on) and follows the
// frame times of the run: down a level when the frames take longer than the
// game's step, up again when the level above fits with room to spare, never
// on the menus or while paused. Plain C++: no GL, so the controller is tested
// on sequences of frame times alone.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PictureLevel {
    int shadowMapSize;      // texels per side of the shadow map
    int samples;            // samples per pixel of the 3D scene
    float sceneScale;       // the 3D scene's size against the window's, per side
    float backgroundScale;  // the background (the star field and the nebula over it) against the 3D scene, per side
};

// On a software renderer nearly all of a frame is the shading of its
// pixels, so past the first level, which gives up only what hardly shows
// (the shadow map's size and the samples), every lower level draws fewer
// of them. The nebula under the road, many octaves of noise a pixel, is
// the dearest part of the scene and the softest: it is drawn at half the
// scene's size from level 2 on.
inline constexpr PictureLevel kPictureLevels[] = {
    {4096, 4, 1.0f, 1.0f},  // Full
    {2048, 1, 1.0f, 1.0f},
    {1024, 1, 0.75f, 0.5f},
    {1024, 1, 0.5f, 0.5f},
    {1024, 1, 0.375f, 0.5f},
};
inline constexpr int kPictureLevelCount = static_cast<int>(sizeof kPictureLevels / sizeof kPictureLevels[0]);
inline constexpr int kFullPicture = 0;
inline constexpr int kLowestPicture = kPictureLevelCount - 1;

// The window's multisampled picture has this many samples (DisplayMode);
// a level with as many and the whole scene size draws straight into it.
inline constexpr int kWindowSamples = 4;

// The settings of `level`, clamped into the table.
const PictureLevel& pictureLevel(int level);

// Whether the 3D scene of `level` is drawn straight into the window's
// picture, as Full draws it, rather than offscreen and then scaled.
bool drawsStraight(const PictureLevel& level);

// The player's choice: Auto, Full, or a lower level held fixed, written as
// that level's number (PictureChoice{2}, 1 to kLowestPicture).
enum class PictureChoice : int { Auto = -1, Full = kFullPicture };

// "auto", "full", or a lower level's number "1" to "4": what the player or a
// settings line writes. Nothing for any other text.
std::optional<PictureChoice> parsePictureChoice(std::string_view text);
// The text parsePictureChoice reads back as `choice`.
std::string pictureChoiceName(PictureChoice choice);

// Auto's choice of level, from the work each frame of play took (its update,
// render and swap; not the wait for the next frame's time).
class PictureController {
public:
    // The game's step: 1/60 s and the single-precision millisecond the frame
    // loop waits beyond it, about 17.7 ms. A frame that takes longer than
    // this cannot keep the game's pace.
    static constexpr double kBudget = 1.0 / 60.0 + static_cast<double>(0.001f);
    // Frames of play each judgement looks at, and the share of them that
    // counts (the 90th percentile): a single slow frame moves nothing.
    static constexpr int kWindow = 30;
    static constexpr double kPercentile = 0.9;
    // A machine far too slow for a level is not watched for a whole window:
    // once this many frames have all taken more than kFarOver budgets, the
    // level is judged at once.
    static constexpr int kQuickWindow = 5;
    static constexpr double kFarOver = 2.0;
    // Frames not counted after a change of level and after a pause or the
    // menus: the first frames at a new size make their buffers.
    static constexpr int kSettleFrames = 3;
    // A step up is taken when the level above is expected to take at most
    // this share of the budget: between it and the budget nothing changes.
    static constexpr double kUpMargin = 0.75;
    // Until it has been measured against the one below it, a level is taken
    // to cost this many times as much. A step down goes as many levels as it
    // takes for the frames to fit by these costs (at least one); a step up
    // goes one level.
    static constexpr double kAssumedStepCost = 2.0;
    // Frames of play at a level before a step up is tried from it; doubled
    // each time a step up had to be taken back.
    static constexpr int kFirstUpWait = 2 * kWindow;
    // Frames of play a level must be kept to count as settled on.
    static constexpr int kSettledFrames = 4 * kWindow;

    // Auto starts at Full, or at `remembered` when an earlier start settled
    // on it; a fixed choice draws its level from the first frame.
    explicit PictureController(PictureChoice choice = PictureChoice::Auto,
                               std::optional<int> remembered = std::nullopt);

    // The player's new choice: a fixed level holds from the next frame; Auto
    // goes on from the level drawn now.
    void choose(PictureChoice choice);
    PictureChoice choice() const { return chosen; }

    // The level the next frame draws.
    int level() const { return current; }

    // The frame just done took `seconds` of work; `playing` when it was a
    // frame of a run (not a menu, the game-over screen or the pause). Only
    // frames of play count toward Auto's judgement. True when the level
    // changes with it.
    bool frame(double seconds, bool playing);

    // The level Auto settled on: the last level it kept through
    // kSettledFrames frames of play. Nothing before that, or when the
    // choice is a fixed level.
    std::optional<int> settledLevel() const;

    // A lower level could not be drawn: Full from now on, whatever the
    // choice.
    void fallBackToFull();
    bool fellBack() const { return failed; }

private:
    void moveTo(int level);
    bool judge();
    double windowPercentile() const;

    PictureChoice chosen;
    int current = kFullPicture;
    bool failed = false;
    // The frames of play since the last change, the pause or the menus.
    std::vector<double> window;
    int settling = kSettleFrames;
    // Frames of play counted at the current level.
    int framesAtLevel = 0;
    std::optional<int> settled;
    // What each level cost against the one below it, once both were
    // measured one after the other; and the 90th percentile of the level
    // just left, to measure that by.
    double stepCost[kPictureLevelCount] = {};
    int leftLevel = -1;
    double leftPercentile = 0.0;
    // Frames of play to wait at a level before trying the one above; and
    // whether the level was reached by a step up, which a step down right
    // after takes back.
    int upWait[kPictureLevelCount] = {};
    bool cameUp = false;
};
