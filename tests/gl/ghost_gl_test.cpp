// The best run's ghost on screen: re-simulated beside a second run, drawn
// translucent where the recorded run had the ship, casting no shadow, with
// the lead under the score; and nothing of it without a recording.
#include "gl/game_fixture.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "game/gameloop.h"
#include "game/menu.h"
#include "game/playeroptions.h"
#include "gl/frame.h"
#include "sim/recording.h"

namespace {

using Rgb = glm::ivec3;

class GLGhost : public GameGlTest {
protected:
    void SetUp() override {
        GameGlTest::SetUp();
        if (HasFatalFailure()) return;
        game = std::make_unique<Game>(ctx.plates.get(), ctx.font.get(), 0);
    }

    // `steps` steps of the game holding `held` for the first `holdFor`, as
    // the playing screen takes them (the game's own recorder records them).
    void play(Action held, int steps, int holdFor = 1 << 30) {
        for (int i = 0; i < steps; ++i) {
            InputSnapshot input = i < holdFor ? holding({held}) : InputSnapshot{};
            game->step(kFrameDt, input);
        }
    }

    Frame draw() {
        game->render(ctx.target());
        return readFrame(ctx);
    }

    std::unique_ptr<Game> game;
};

int difference(Rgb a, Rgb b) {
    const Rgb d = glm::abs(a - b);
    return std::max(d.r, std::max(d.g, d.b));
}

// A first run steers right and is recorded; the second steers left with the
// first beside it as the ghost. The ghost is exactly where the first run's
// ship was at that step, and the frame shows it there at 40 %: where the
// ship, drawn opaque at that place, covers the road, the frame is 0.4 of it
// over 0.6 of the frame without a ghost; where that ship's shadow falls, the
// frame is as without a ghost.
TEST_F(GLGhost, ShowsTheRecordedShipTranslucentWhereItWasWithoutShadow) {
    constexpr int kSteps = 70;
    // Out to the right edge of the first plate and on along it.
    play(Action::Right, kSteps, 15);
    const Player first = *game->player;
    auto recorded = std::make_shared<Recording>(game->recorder.recording());
    recorded->score = first.score();
    ASSERT_EQ(recorded->steps.size(), static_cast<std::size_t>(kSteps));
    ASSERT_GT(first.x, 1.0f) << "the first run should have steered right";

    game->ghostRun = recorded;
    game->reset(0);
    ASSERT_NE(game->ghost, nullptr);
    play(Action::Left, kSteps, 15);
    ASSERT_LT(game->player->x, -1.0f);
    const Player& ghost = game->ghost->ship;
    EXPECT_EQ(game->ghost->next, static_cast<std::size_t>(kSteps));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ghost.x), std::bit_cast<std::uint32_t>(first.x));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ghost.y), std::bit_cast<std::uint32_t>(first.y));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ghost.z), std::bit_cast<std::uint32_t>(first.z));
    ASSERT_EQ(game->ghostLead(), std::optional<std::int64_t>(0));

    const Frame withGhost = draw();
    saveScreenshot(ctx, "ghost");
    std::unique_ptr<RecordedRun> kept = std::move(game->ghost);
    const Frame without = draw();
    // The player's own ship moved to where the ghost is: the opaque ship
    // there, and its shadow.
    const Player second = *game->player;
    game->player->x = ghost.x;
    game->player->y = ghost.y;
    game->player->verticalSpeed = ghost.verticalSpeed;
    game->player->steering = ghost.steering;
    game->player->inAir = ghost.inAir;
    game->player->time = ghost.time;
    const Frame opaque = draw();
    *game->player = second;
    game->ghost = std::move(kept);

    // The right half, below the score lines: the ghost's side of the road.
    long shipPixels = 0, blended = 0, opaqueLike = 0, shadowPixels = 0, strays = 0;
    for (int y = 0; y < ctx.height * 600 / 864; ++y) {
        for (int x = ctx.width / 2; x < ctx.width; ++x) {
            const Rgb a = without.at(x, y);
            const Rgb b = withGhost.at(x, y);
            const Rgb c = opaque.at(x, y);
            if (difference(a, c) <= 2) {
                strays += difference(a, b) > 2;
                continue;
            }
            const glm::vec3 mix = 0.4f * glm::vec3(c) + 0.6f * glm::vec3(a);
            const bool isBlend = difference(b, Rgb(glm::round(mix))) <= 3;
            if (difference(a, b) <= 2 && !isBlend) {
                ++shadowPixels;  // the opaque ship's shadow (or its edge): no ghost there
            } else {
                ++shipPixels;
                blended += isBlend;
                opaqueLike += difference(b, c) <= 2;
            }
        }
    }
    EXPECT_GT(shipPixels, 500) << "the ghost covers a ship's worth of pixels";
    // Not all: the edges' samples, and where the opaque ship shades itself.
    EXPECT_GT(blended, shipPixels * 4 / 5) << "of " << shipPixels << " ship pixels";
    EXPECT_LT(opaqueLike, shipPixels / 20) << "of " << shipPixels << " ship pixels: the ghost is seen through";
    EXPECT_GT(shadowPixels, 100) << "the opaque ship's shadow is there to be missed";
    EXPECT_LT(strays, shipPixels / 50) << "the ghost draws nothing away from its ship";
    EXPECT_EQ(countOf(readLog(), "ERROR"), 0) << readLog();
}

// Under the score, green with a plus when ahead, red with a minus when
// behind; the sign makes the line wider than its digits alone.
TEST_F(GLGhost, TheLeadIsShownUnderTheScoreWithItsSign) {
    play(Action::Jump, 30);
    auto recorded = std::make_shared<Recording>(game->recorder.recording());
    game->ghostRun = recorded;
    game->reset(0);
    play(Action::Jump, 30);
    ASSERT_NE(game->ghost, nullptr);

    struct Case {
        float ghostAt;
        std::int64_t lead;
        glm::vec3 colour;
    };
    const Case cases[] = {{100.25f, 12, {0.3f, 1.0f, 0.4f}}, {137.75f, -25, {1.0f, 0.35f, 0.3f}}};
    game->player->z = 112.5f;
    for (const Case& c : cases) {
        game->ghost->ship.z = c.ghostAt;
        ASSERT_EQ(game->ghostLead(), std::optional<std::int64_t>(c.lead));
        const Frame frame = draw();
        const Rgb colour(channel(c.colour.r), channel(c.colour.g), channel(c.colour.b));
        long ink = 0;
        int minX = ctx.width;
        for (int y = ctx.height * 645 / 864; y < ctx.height * 695 / 864; ++y) {
            for (int x = ctx.width / 2; x < ctx.width; ++x) {
                if (difference(frame.at(x, y), colour) > 8) continue;
                ++ink;
                minX = std::min(minX, x);
            }
        }
        EXPECT_GT(ink, 30) << c.lead;
        // Two digits and a sign: from about 3 advances of 40 * 8 / 7.5 left of 1910.
        const float px = static_cast<float>(ctx.width) / 1920.0f;
        EXPECT_LT(minX, (1910.0f - 2.2f * 40.0f * 8.0f / 7.5f) * px) << c.lead << ": the sign is there";
    }
    EXPECT_EQ(countOf(readLog(), "ERROR"), 0) << readLog();
}

// With no best run (an empty store), nothing changes: no ghost, no WATCH,
// no GHOST row; the ghost setting off keeps a best run off the road.
TEST_F(GLGhost, NoRecordingNoGhostAndTheSettingTurnsItOff) {
    auto screens = newScreens();
    EXPECT_EQ(screens->bestRun, nullptr);
    FrameInput start = collectFrame(testInput(), ScreenState::Menu, kFrameDt);
    start.input.tapped[InputSnapshot::index(Action::Jump)] = true;
    screens->frame(start, ctx.target());
    ASSERT_EQ(screens->state, ScreenState::Playing);
    EXPECT_EQ(screens->game->ghost, nullptr);
    EXPECT_FALSE(screens->game->ghostLead());

    Recording run;
    run.steps.assign(10, {kFrameDt, 0u});
    screens->bestRun = std::make_shared<const Recording>(run);
    const bool before = testOptions().ghost;
    for (bool on : {false, true}) {
        testOptions().ghost = on;
        screens->state = ScreenState::Menu;
        screens->menu->selection = 0;
        FrameInput again = collectFrame(testInput(), ScreenState::Menu, kFrameDt);
        again.input.tapped[InputSnapshot::index(Action::Jump)] = true;
        screens->frame(again, ctx.target());
        ASSERT_EQ(screens->state, ScreenState::Playing);
        EXPECT_EQ(screens->game->ghost != nullptr, on) << "ghost setting " << on;
    }
    testOptions().ghost = before;

    // A run whose best was not kept (its save failed: the best shown went
    // back) is no best run: no ghost, no WATCH, no GHOST row.
    run.score = 5;
    screens->bestRun = std::make_shared<const Recording>(run);
    ASSERT_EQ(best.value(), 0);
    EXPECT_EQ(screens->usableBestRun(), nullptr);
    screens->state = ScreenState::Menu;
    screens->menu->selection = 0;
    FrameInput third = collectFrame(testInput(), ScreenState::Menu, kFrameDt);
    third.input.tapped[InputSnapshot::index(Action::Jump)] = true;
    screens->frame(third, ctx.target());
    EXPECT_EQ(screens->game->ghost, nullptr);
}

}  // namespace
