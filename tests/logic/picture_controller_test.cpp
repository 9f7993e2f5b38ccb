// Auto's choice of picture level, played on sequences of frame times: a
// machine is a table of what a frame costs at each level, and each stretch
// of frames says where the level must be at its end.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/picture.h"

namespace {

using Costs = std::array<double, kPictureLevelCount>;

// Every level alike: a machine whose frames do not depend on the picture.
constexpr Costs flat(double ms) {
    Costs costs{};
    for (double& cost : costs) cost = ms;
    return costs;
}

struct Stretch {
    int frames;
    Costs ms;             // what a frame takes at each level, in milliseconds
    bool playing = true;  // false: the menus, the game-over screen or the pause
    int levelAfter = 0;   // where the level is once the stretch is played
};

struct Case {
    const char* name;
    PictureChoice choice;
    std::optional<int> remembered;
    std::vector<Stretch> stretches;
    // Most changes of level over the whole sequence, and the level Auto
    // settled on at its end; -1: neither is looked at.
    int mostChanges = -1;
    std::optional<int> settled;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr int W = PictureController::kWindow;
constexpr int S = PictureController::kSettleFrames;
constexpr int Up = PictureController::kFirstUpWait;
constexpr int Q = PictureController::kQuickWindow;

const Case kCases[] = {
    {"AFastMachineStaysAtFull", PictureChoice::Auto, {}, {{600, flat(10)}}, 0, 0},
    // Frames a little too slow: a level each window (by the assumed cost,
    // half of 25 ms fits).
    {"SlowFramesStepDownOneLevelAWindowAtATime",
     PictureChoice::Auto,
     {},
     {{S + W - 1, flat(25), true, 0},
      {1, flat(25), true, 1},
      {S + W, flat(25), true, 2},
      {S + W - 1, flat(25), true, 2},
      {1, flat(25), true, 3}},
     -1,
     {}},
    // Frames far too slow: judged after a short window, and down as many
    // levels as it takes (40 ms, halved twice, fits; still 40 ms there, the
    // step is measured as costing nothing and two more are assumed).
    {"FarTooSlowGoesStraightDown",
     PictureChoice::Auto,
     {},
     {{S + Q - 1, flat(40), true, 0}, {1, flat(40), true, 2}, {S + Q, flat(40), true, 4}},
     2,
     std::nullopt},
    // One frame in the short window that is not far too slow holds the
    // judgement to the whole window.
    {"TheShortWindowNeedsEveryFrameFarTooSlow",
     PictureChoice::Auto,
     {},
     {{S, flat(40), true, 0}, {1, flat(30), true, 0}, {W - 2, flat(40), true, 0}, {1, flat(40), true, 2}},
     -1,
     {}},
    {"TheLowestLevelIsTheFloor", PictureChoice::Auto, {}, {{2000, {200, 150, 100, 60, 40}, true, 4}}, 4, 4},
    {"SettlesOnTheFirstLevelThatKeepsThePace",
     PictureChoice::Auto,
     {},
     {{3000, {60, 35, 16, 9, 6}, true, 2}},
     2,
     2},
    // The 90th percentile of 30 frames is the 27th fastest: three slow
    // frames are a stutter, the fourth makes the window slow.
    {"AStutterIsNotEnough",
     PictureChoice::Auto,
     {},
     {{S + W - 3, flat(10), true, 0}, {3, flat(25), true, 0}, {1, flat(25), true, 1}},
     -1,
     {}},
    {"FramesJustWithinTheStepStay", PictureChoice::Auto, {}, {{1000, flat(17.6), true, 0}}, 0, 0},
    {"TheMenusAndThePauseNeverChangeTheLevel",
     PictureChoice::Auto,
     {},
     {{1000, flat(300), false, 0},
      // Each visit to the menu starts the judgement afresh: slow stretches
      // shorter than a window between them change nothing.
      {S + W - 1, flat(25), true, 0},
      {1, flat(25), false, 0},
      {S + W - 1, flat(25), true, 0},
      {1, flat(25), false, 0},
      {S + W, flat(25), true, 1},
      {1000, flat(5), false, 1}},
     -1,
     {}},
    {"ARememberedLevelIsWhereAutoStarts", PictureChoice::Auto, 2, {{S + W - 1, flat(14), true, 2}}, -1, {}},
    {"RoomToSpareStepsUpOneLevelAtATime",
     PictureChoice::Auto,
     3,
     // Not measured yet, a level above is taken to cost twice as much:
     // 5 ms frames leave room for it, after the wait at each level.
     // None of the levels passed on the way was kept long enough to be
     // settled on.
     {{S + Up - 1, flat(5), true, 3}, {1, flat(5), true, 2}, {S + Up, flat(5), true, 1}, {S + Up, flat(5), true, 0}},
     3,
     std::nullopt},
    {"TooLittleRoomStaysDown", PictureChoice::Auto, 3, {{3000, flat(8), true, 3}}, 0, 3},
    // Full is too slow, the level below has room: the step up is tried once,
    // taken back, and never tried again on the same machine.
    {"AStepUpThatCannotHoldIsNotTriedAgain",
     PictureChoice::Auto,
     1,
     {{S + Up, {20, 6, 4, 3, 2}, true, 0}, {S + W, {20, 6, 4, 3, 2}, true, 1}, {10000, {20, 6, 4, 3, 2}, true, 1}},
     2,
     1},
    // Down to the level that keeps the pace; the other program ends and the
    // machine has room again: back up, level by level, to Full.
    {"ClimbsBackWhenTheMachineFreesUp",
     PictureChoice::Auto,
     {},
     {{1000, {40, 30, 16, 10, 7}, true, 2}, {1000, {12, 8, 5, 3, 2}, true, 0}},
     4,
     0},
    // What a level cost against the one below is measured on the way down:
    // at the level it was measured at, the one above stays out of reach.
    {"AMeasuredStepKeepsItsDistance", PictureChoice::Auto, {}, {{5000, {25, 15, 10, 7, 5}, true, 1}}, 1, 1},
    {"AFixedLevelIgnoresTheFrameTimes", PictureChoice{2}, {}, {{1000, flat(100), true, 2}, {1000, flat(1), true, 2}},
     0, std::nullopt},
    {"FullHeldFixedStaysFull", PictureChoice::Full, 3, {{1000, flat(100), true, 0}}, 0, std::nullopt},
    {"ARememberedLevelOutOfTheTableIsClamped", PictureChoice::Auto, 9, {{10, flat(30), true, kLowestPicture}}, -1, {}},
    {"ANegativeRememberedLevelIsFull", PictureChoice::Auto, -4, {{10, flat(30), true, 0}}, -1, {}},
};

class PictureControllerCases : public testing::TestWithParam<Case> {};

TEST_P(PictureControllerCases, LevelAfterEachStretch) {
    const Case& c = GetParam();
    PictureController controller(c.choice, c.remembered);
    int changes = 0;
    int frame = 0;
    for (std::size_t i = 0; i < c.stretches.size(); ++i) {
        const Stretch& s = c.stretches[i];
        for (int f = 0; f < s.frames; ++f, ++frame) {
            const int before = controller.level();
            const bool changed = controller.frame(s.ms[static_cast<std::size_t>(before)] / 1000.0, s.playing);
            EXPECT_EQ(changed, controller.level() != before) << "frame " << frame;
            EXPECT_GE(controller.level(), before - 1) << "frame " << frame << ": up one level at a time";
            changes += changed;
        }
        EXPECT_EQ(controller.level(), s.levelAfter) << "after stretch " << i << " (frame " << frame << ")";
    }
    if (c.mostChanges >= 0) {
        EXPECT_LE(changes, c.mostChanges);
        EXPECT_EQ(controller.settledLevel(), c.settled);
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, PictureControllerCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(PictureController, SettledOnlyOnceALevelHasBeenKeptThroughFramesOfPlay) {
    PictureController controller;
    // Menus and settling frames do not count toward it.
    for (int i = 0; i < 1000; ++i) controller.frame(0.005, false);
    EXPECT_EQ(controller.settledLevel(), std::nullopt);
    for (int i = 0; i < S + PictureController::kSettledFrames - 1; ++i) controller.frame(0.005, true);
    EXPECT_EQ(controller.settledLevel(), std::nullopt);
    controller.frame(0.005, true);
    EXPECT_EQ(controller.settledLevel(), 0);

    // A new level is not settled on until kept as long; the old one is what
    // Auto settled on until then. (The window of fast frames turns slow at
    // its fourth slow frame.)
    for (int i = 0; i < 4; ++i) controller.frame(0.025, true);
    ASSERT_EQ(controller.level(), 1);
    EXPECT_EQ(controller.settledLevel(), 0);
    for (int i = 0; i < S + PictureController::kSettledFrames; ++i) controller.frame(0.012, true);
    ASSERT_EQ(controller.level(), 1);
    EXPECT_EQ(controller.settledLevel(), 1);
}

TEST(PictureController, ChoosingALevelHoldsItAndAutoGoesOnFromTheLevelShown) {
    PictureController controller;
    for (int i = 0; i < 3 * (S + W); ++i) controller.frame(0.050, true);
    ASSERT_EQ(controller.level(), kLowestPicture);

    controller.choose(PictureChoice::Full);
    EXPECT_EQ(controller.choice(), PictureChoice::Full);
    EXPECT_EQ(controller.level(), 0);
    for (int i = 0; i < 500; ++i) EXPECT_FALSE(controller.frame(0.050, true));
    EXPECT_EQ(controller.level(), 0);

    controller.choose(PictureChoice{1});
    EXPECT_EQ(controller.level(), 1);

    controller.choose(PictureChoice::Auto);
    EXPECT_EQ(controller.level(), 1);
    for (int i = 0; i < S + W - 1; ++i) controller.frame(0.025, true);
    EXPECT_EQ(controller.level(), 1) << "a new window of frames is judged after the choice";
    controller.frame(0.025, true);
    EXPECT_GT(controller.level(), 1);
}

TEST(PictureController, AfterAFailedLowerLevelFullStaysWhateverComes) {
    PictureController controller(PictureChoice::Auto, 2);
    controller.fallBackToFull();
    EXPECT_TRUE(controller.fellBack());
    EXPECT_EQ(controller.level(), 0);
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(controller.frame(0.100, true));
    controller.choose(PictureChoice{3});
    EXPECT_EQ(controller.level(), 0);
    controller.choose(PictureChoice::Auto);
    for (int i = 0; i < 1000; ++i) controller.frame(0.100, true);
    EXPECT_EQ(controller.level(), 0);
    EXPECT_EQ(controller.settledLevel(), std::nullopt);
}

TEST(PictureLevels, FullIsTheGamesOwnPictureAndEachLevelGivesUpMore) {
    const PictureLevel& full = kPictureLevels[kFullPicture];
    EXPECT_EQ(full.shadowMapSize, 4096);
    EXPECT_EQ(full.samples, 4);
    EXPECT_EQ(full.sceneScale, 1.0f);
    EXPECT_EQ(full.backgroundScale, 1.0f);
    EXPECT_TRUE(drawsStraight(full));
    for (int i = 1; i < kPictureLevelCount; ++i) {
        SCOPED_TRACE(i);
        const PictureLevel& above = kPictureLevels[i - 1];
        const PictureLevel& level = kPictureLevels[i];
        EXPECT_LE(level.shadowMapSize, above.shadowMapSize);
        EXPECT_LE(level.samples, above.samples);
        EXPECT_LE(level.sceneScale, above.sceneScale);
        EXPECT_LE(level.backgroundScale * level.sceneScale, above.backgroundScale * above.sceneScale);
        EXPECT_TRUE(level.shadowMapSize < above.shadowMapSize || level.samples < above.samples ||
                    level.sceneScale < above.sceneScale || level.backgroundScale < above.backgroundScale)
            << "a level that gives up nothing";
        EXPECT_GE(level.samples, 1);
        EXPECT_GT(level.sceneScale, 0.0f);
        EXPECT_GT(level.backgroundScale, 0.0f);
        EXPECT_GE(level.shadowMapSize, 256);
    }
    EXPECT_EQ(&pictureLevel(-1), &kPictureLevels[kFullPicture]);
    EXPECT_EQ(&pictureLevel(99), &kPictureLevels[kLowestPicture]);
}

TEST(PictureChoiceText, ReadsWhatItWrites) {
    struct Line {
        const char* text;
        std::optional<PictureChoice> choice;
    };
    const Line lines[] = {
        {"auto", PictureChoice::Auto}, {"AUTO", PictureChoice::Auto}, {"Full", PictureChoice::Full},
        {"0", PictureChoice::Full},    {"1", PictureChoice{1}},       {"4", PictureChoice{4}},
        {"5", std::nullopt},           {"-1", std::nullopt},          {"", std::nullopt},
        {"full ", std::nullopt},       {"12", std::nullopt},          {"automatic", std::nullopt},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.text);
        EXPECT_EQ(parsePictureChoice(line.text), line.choice);
    }
    for (int level = -1; level < kPictureLevelCount; ++level) {
        const auto choice = static_cast<PictureChoice>(level);
        EXPECT_EQ(parsePictureChoice(pictureChoiceName(choice)), choice) << pictureChoiceName(choice);
    }
    EXPECT_EQ(pictureChoiceName(PictureChoice::Auto), "auto");
    EXPECT_EQ(pictureChoiceName(PictureChoice::Full), "full");
    EXPECT_EQ(pictureChoiceName(PictureChoice{2}), "2");
}

}  // namespace
