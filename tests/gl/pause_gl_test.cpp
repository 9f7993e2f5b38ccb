// The pause overlay: the veil leaves the scene at 35 % brightness with the
// texts opaque on top, the selected entry highlighted. (Its rules are tested
// with the other screens' in tests/logic/screen_rules_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "game/font.h"
#include "game/pause.h"
#include "game/screenrules.h"
#include "game/stars.h"
#include "gl/frame.h"
#include "support/sandbox.h"

namespace {

struct Rgb {
    float r, g, b;
};

// The overlay exactly as the running game draws it after its scene.
void drawOverlay(Pause& pause, std::int32_t selection = 0) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    pause.render(selection);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

void expectColour(glm::ivec3 p, Rgb c, double tolerance, const char* what) {
    EXPECT_NEAR(p.r, c.r * 255.0, tolerance) << what;
    EXPECT_NEAR(p.g, c.g * 255.0, tolerance) << what;
    EXPECT_NEAR(p.b, c.b * 255.0, tolerance) << what;
}

TEST(GLPause, VeilDimsTheSceneAndTextStaysOpaque) {
    GlContext ctx(1280, 720);
    ASSERT_TRUE(ctx.ok());
    Pause pause{ctx.font.get()};
    const Rgb scene{0.8f, 0.6f, 0.4f};
    glClearColor(scene.r, scene.g, scene.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawOverlay(pause);
    Frame frame = readFrame(ctx);
    saveScreenshot(ctx, "pause_flat");

    const Rgb dimmed{scene.r * 0.35f, scene.g * 0.35f, scene.b * 0.35f};
    expectColour(frame.at(10, 10), dimmed, 1.5, "corner");
    expectColour(frame.at(1270, 710), dimmed, 1.5, "corner");
    expectColour(frame.at(640, 50), dimmed, 1.5, "below the texts");

    // "Paused" is 30.18 x 224 / 7.5 wide, so it starts at 960 - 450.69; the
    // stem of its P fills x 0.5 to 1 of the cell four grid units up.
    glm::vec2 p = textToPixel(ctx, 509.31f + 0.75f * 28.0f, 500.0f + 4.0f * 28.0f);
    expectColour(frame.at(static_cast<int>(p.x), static_cast<int>(p.y)), {0.2f, 0.5f, 0.26f}, 1.0, "Paused");
    // "RESUME" is 512 wide and starts at 704; the R stem and its bowl meet at
    // x 0.75, four grid units (of 10) up.
    glm::vec2 r = textToPixel(ctx, 704.0f + 0.75f * 10.0f, 260.0f + 4.0f * 10.0f);
    expectColour(frame.at(static_cast<int>(r.x), static_cast<int>(r.y)), {0.5f, 0.5f, 0.75f}, 1.0, "RESUME");

    // Every pixel is the dimmed scene, one of the two text colours, or an
    // anti-aliased edge between them: the veil never brightens anything.
    long titleInk = 0;
    long entryInk = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            glm::ivec3 q = frame.at(x, y);
            titleInk += std::abs(q.r - 51) <= 1 && std::abs(q.g - 128) <= 1 && std::abs(q.b - 66) <= 1;
            entryInk += std::abs(q.r - 128) <= 1 && std::abs(q.g - 128) <= 1 && std::abs(q.b - 191) <= 1;
            ASSERT_LE(q.r, 130) << x << "," << y;
        }
    }
    EXPECT_GT(titleInk, 2000);
    EXPECT_GT(entryInk, 300);
    EXPECT_EQ(countOf(readLog(), "ERROR"), 0) << readLog();
}

// Pixels of colour c (0-255, exact to 1) inside a text's box, given in the
// screens' 1920-wide units: its centre, its baseline and its height.
long inkInBox(GlContext& ctx, const Frame& frame, float width, float baseline, float height, glm::ivec3 c) {
    const glm::vec2 a = textToPixel(ctx, 960.0f - width / 2.0f, baseline);
    const glm::vec2 b = textToPixel(ctx, 960.0f + width / 2.0f, baseline + height);
    long ink = 0;
    for (int y = static_cast<int>(std::min(a.y, b.y)); y <= static_cast<int>(std::max(a.y, b.y)); ++y) {
        for (int x = static_cast<int>(a.x); x <= static_cast<int>(b.x); ++x) {
            const glm::ivec3 q = frame.at(x, y);
            ink += std::abs(q.r - c.r) <= 1 && std::abs(q.g - c.g) <= 1 && std::abs(q.b - c.b) <= 1;
        }
    }
    return ink;
}

// RESUME over MENU: the selected one in the selection's colour, the other
// in the entries' own.
TEST(GLPause, TheSelectedEntryIsHighlighted) {
    GlContext ctx(1280, 720);
    ASSERT_TRUE(ctx.ok());
    Pause pause{ctx.font.get()};
    const glm::ivec3 selected{128, 128, 191};
    const glm::ivec3 entry{51, 51, 64};
    for (std::int32_t selection : {0, 1}) {
        SCOPED_TRACE(selection);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawOverlay(pause, selection);
        const Frame frame = readFrame(ctx);
        saveScreenshot(ctx, "pause_selection_" + std::to_string(selection));
        const long resumeSelected = inkInBox(ctx, frame, 512.0f, 260.0f, 80.0f, selected);
        const long resumeEntry = inkInBox(ctx, frame, 512.0f, 260.0f, 80.0f, entry);
        const long menuSelected = inkInBox(ctx, frame, 342.0f, 150.0f, 80.0f, selected);
        const long menuEntry = inkInBox(ctx, frame, 342.0f, 150.0f, 80.0f, entry);
        EXPECT_GT(selection == 0 ? resumeSelected : resumeEntry, 300);
        EXPECT_EQ(selection == 0 ? resumeEntry : resumeSelected, 0);
        EXPECT_GT(selection == 1 ? menuSelected : menuEntry, 200);
        EXPECT_EQ(selection == 1 ? menuEntry : menuSelected, 0);
    }
}

TEST(GLPause, OverlayOnAStarField) {
    // For the eye: the overlay over the game's background.
    GlContext ctx(1280, 720);
    ASSERT_TRUE(ctx.ok());
    Stars stars;
    Pause pause{ctx.font.get()};
    glClearColor(0.58f, 0.67f, 0.83f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    stars.render(1.0f, ctx.width);
    glEnable(GL_DEPTH_TEST);
    Frame before = readFrame(ctx);
    drawOverlay(pause);
    Frame after = readFrame(ctx);
    saveScreenshot(ctx, "pause_stars");

    // A lit star away from the texts keeps 35 % of its brightness.
    int checked = 0;
    for (int y = 0; y < 150 && checked < 50; ++y) {
        for (int x = 0; x < ctx.width && checked < 50; ++x) {
            int v = before.at(x, y).r;
            if (v < 100) continue;
            EXPECT_NEAR(after.at(x, y).r, v * 0.35, 1.5) << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    // The GL state the game expects after the overlay is restored by the caller.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

struct FailureCase {
    const char* name;
    const char* message;
    // Given a font without GL objects, so that making it calls no GL.
    void (*construct)(Font& glyphs);
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailureCases[] = {
    {"stars", "Failed to init stars: VBO generation", [](Font&) { Stars stars; }},
    {"pause", "Failed to init pause: VBO generation", [](Font& glyphs) { Pause pause{glyphs}; }},
    {"text", "Failed to init text: VBO generation", [](Font&) { (void)Font::withGlObjects(); }},
};

class GLScreenQuadFailure : public testing::TestWithParam<FailureCase> {};

// The upload check reads glGetError, so an error left pending before the
// construction is reported there and the construction is refused.
TEST_P(GLScreenQuadFailure, PendingGlErrorStopsConstructionWithALoggedReason) {
    GlContext ctx(1280, 720);
    ASSERT_TRUE(ctx.ok());
    Font glyphs;
    glEnable(0x7FFF);  // not a capability: GL_INVALID_ENUM stays pending
    EXPECT_THROW(GetParam().construct(glyphs), std::exception);
    std::string log = readLog();
    EXPECT_EQ(countOf(log, GetParam().message), 1) << log;
}

INSTANTIATE_TEST_SUITE_P(Renderers, GLScreenQuadFailure, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
