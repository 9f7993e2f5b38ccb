// The picture levels on real GL: the same frame of a run drawn at every
// level. Full comes back exactly after the lower levels; each lower level
// stays near Full, right side up and in place, with the score drawn at the
// window's own size; and a lower level whose target cannot be made is
// recorded once and gives way to Full. With VIMBROT_SCREENSHOTS set, every
// level's frame is saved.
#include "gl/game_fixture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/gameloop.h"
#include "game/picture.h"
#include "game/screen.h"
#include "gl/frame.h"
#include "sim/player.h"

namespace {

const glm::ivec3 kTitle{51, 128, 66};  // kTitleColor in 8 bits

// Mean absolute difference of the colour channels, 0 to 255.
double meanAbsoluteError(const Frame& a, const Frame& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / static_cast<double>(a.rgb.size());
}

// The same, over the rows of one band of the picture (y0 to y1, exclusive).
double bandError(const Frame& a, const Frame& b, int y0, int y1) {
    double sum = 0.0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const glm::ivec3 d = glm::abs(a.at(x, y) - b.at(x, y));
            sum += d.r + d.g + d.b;
        }
    }
    return sum / (3.0 * a.width * (y1 - y0));
}

class GLPictureLevels : public GameGlTest {
protected:
    // A run a few seconds in, with a score in the corner.
    std::unique_ptr<Game> gameInARun() {
        auto game = std::make_unique<Game>(ctx.plates.get(), ctx.font.get(), 0);
        for (int i = 0; i < 150; ++i) {
            FrameInput frame = collectFrame(testInput(), ScreenState::Playing, kFrameDt);
            EXPECT_EQ(game->update(frame).next, ScreenState::Playing) << i;
        }
        return game;
    }

    Frame draw(Game& game, int level) {
        game.render(ctx.target(), pictureLevel(level));
        const Frame frame = readFrame(ctx);
        saveScreenshot(ctx, "picture_level" + std::to_string(level) + (game.pause.paused ? "_paused" : ""));
        return frame;
    }
};

TEST_F(GLPictureLevels, FullComesBackExactlyAfterEveryLowerLevel) {
    auto game = gameInARun();
    const Frame full = draw(*game, kFullPicture);
    for (int level = kLowestPicture; level > kFullPicture; --level) draw(*game, level);
    const Frame again = draw(*game, kFullPicture);
    EXPECT_EQ(meanAbsoluteError(full, again), 0.0);
    EXPECT_TRUE(full.rgb == again.rgb) << "Full must draw the very same pixels after the lower levels";
    EXPECT_EQ(game->shadowMapSize, kShadowMapSize);
    EXPECT_EQ(game->scene, nullptr) << "Full keeps no offscreen scene";
    EXPECT_EQ(game->background, nullptr) << "nor a background";

    // The frame leaves the GL state as the main loop set it, at every level.
    for (int level = kFullPicture; level <= kLowestPicture; ++level) {
        SCOPED_TRACE(level);
        draw(*game, level);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        GLint viewport[4] = {}, cull = 0, drawFramebuffer = -1;
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_CULL_FACE_MODE, &cull);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        EXPECT_EQ(viewport[2], ctx.width);
        EXPECT_EQ(viewport[3], ctx.height);
        EXPECT_EQ(cull, GL_BACK);
        EXPECT_EQ(drawFramebuffer, 0);
    }
    EXPECT_EQ(countOf(readLog(), "ERROR"), 0) << readLog();
}

TEST_F(GLPictureLevels, LowerLevelsStayNearFullWithTheScoreAtTheWindowsOwnSize) {
    auto game = gameInARun();
    game->player->z = 1234.75f;  // four digits in the corner
    const Frame full = draw(*game, kFullPicture);

    // The score's glyphs: pixels of exactly its colour in the top right.
    std::vector<std::pair<int, int>> ink;
    for (int y = ctx.height * 690 / 864; y < ctx.height; ++y) {
        for (int x = ctx.width / 2; x < ctx.width; ++x) {
            if (full.at(x, y) == kTitle) ink.emplace_back(x, y);
        }
    }
    ASSERT_GT(ink.size(), 500u);

    for (int level = kFullPicture + 1; level <= kLowestPicture; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const Frame lower = draw(*game, level);
        const double error = meanAbsoluteError(full, lower);
        EXPECT_GT(error, 0.0) << "a lower level draws less";
        // Softer edges and shadows, the same picture: the road, the ship and
        // the sky where they are, right side up (an upside-down or shifted
        // scene is tens of levels off).
        EXPECT_LT(error, 6.0);
        for (int band = 0; band < 4; ++band) {
            EXPECT_LT(bandError(full, lower, band * ctx.height / 4, (band + 1) * ctx.height / 4), 12.0)
                << "band " << band << " of 4 from the bottom";
        }
        // Drawn at the window's size, the score keeps every pixel of its
        // glyphs; scaled up from a smaller picture its strokes would blur.
        std::size_t kept = 0;
        for (const auto& [x, y] : ink) kept += lower.at(x, y) == kTitle;
        EXPECT_GE(kept, ink.size() * 98 / 100) << kept << " of " << ink.size();
    }

    // The pause's veil and texts over a lower level, as over Full.
    game->pause.paused = true;
    const Frame pausedFull = draw(*game, kFullPicture);
    const Frame pausedLowest = draw(*game, kLowestPicture);
    EXPECT_LT(meanAbsoluteError(pausedFull, pausedLowest), 3.0);
    long titleFull = 0, titleLowest = 0;
    for (int y = 0; y < ctx.height; ++y) {
        for (int x = 0; x < ctx.width; ++x) {
            titleFull += pausedFull.at(x, y) == kTitle;
            titleLowest += pausedLowest.at(x, y) == kTitle && pausedFull.at(x, y) == kTitle;
        }
    }
    EXPECT_GT(titleFull, 3000);
    EXPECT_GE(titleLowest, titleFull * 98 / 100);
    EXPECT_EQ(countOf(readLog(), "ERROR"), 0) << readLog();
}

TEST_F(GLPictureLevels, ALowerLevelThatCannotBeMadeIsRecordedOnceAndGivesWayToFull) {
    auto screens = newScreens();
    screens->state = ScreenState::Playing;
    screens->picture.choose(PictureChoice{kLowestPicture});
    // A picture so wide that even the lowest level's scene is wider than
    // any texture can be: it cannot be made, Full draws into the window as
    // ever.
    GLint largestTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
    const int wide = static_cast<int>(2.0f * static_cast<float>(largestTexture) / pictureLevel(kLowestPicture).sceneScale);
    const RenderTarget huge{0, wide, ctx.height};
    for (int i = 0; i < 3; ++i) {
        FrameInput frame = collectFrame(testInput(), screens->state, kFrameDt);
        screens->frame(frame, huge);
    }
    const std::string log = readLog();
    EXPECT_EQ(countOf(log, "A lower picture level cannot be drawn"), 1) << log;
    EXPECT_EQ(countOf(log, "OpenGL error"), 0) << log;
    EXPECT_TRUE(screens->game->lowerLevelsFailed);
    EXPECT_TRUE(screens->picture.fellBack());
    EXPECT_EQ(screens->picture.level(), kFullPicture);
    EXPECT_EQ(screens->game->shadowMapSize, kShadowMapSize);

    // From then on every level asked for is drawn in full.
    const RenderTarget target = ctx.target();
    screens->game->render(target, pictureLevel(kFullPicture));
    const Frame full = readFrame(ctx);
    screens->game->render(target, pictureLevel(kLowestPicture));
    const Frame asked = readFrame(ctx);
    EXPECT_TRUE(full.rgb == asked.rgb);
    EXPECT_EQ(countOf(readLog(), "A lower picture level cannot be drawn"), 1);
    writeFile("message.log", "");
}

// Only frames of play, not paused, reach Auto's judgement: the menus and
// the pause draw in full and never move the level.
TEST_F(GLPictureLevels, TheScreenMachineJudgesFramesOfPlayOnly) {
    auto screens = newScreens();
    const RenderTarget target = ctx.target();
    auto frames = [&](int count, double seconds) {
        for (int i = 0; i < count; ++i) {
            FrameInput frame = collectFrame(testInput(), screens->state, kFrameDt);
            screens->frame(frame, target);
            screens->frameDone(seconds);
        }
    };
    ASSERT_EQ(screens->state, ScreenState::Menu);
    frames(200, 0.1);
    EXPECT_EQ(screens->picture.level(), kFullPicture) << "the menu";

    screens->state = ScreenState::Playing;
    screens->game->pause.paused = true;
    frames(200, 0.1);
    EXPECT_EQ(screens->picture.level(), kFullPicture) << "the pause";

    screens->game->pause.paused = false;
    frames(PictureController::kSettleFrames + PictureController::kQuickWindow, 0.1);
    ASSERT_EQ(screens->state, ScreenState::Playing);
    EXPECT_GT(screens->picture.level(), kFullPicture) << "far too slow frames of play";
}

}  // namespace
