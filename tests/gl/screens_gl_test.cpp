// The screens as drawn into a real window: the menu's texts and selection
// over white stars, the game-over screen over red stars with its best line
// bright or dim, the game with its score at the top right, and the pause
// veil over the game. With VIMBROT_SCREENSHOTS set, every screen is saved.
#include "gl/game_fixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/font.h"
#include "game/gameloop.h"
#include "game/bestscore.h"
#include "game/gameover.h"
#include "game/highscore.h"
#include "game/menu.h"
#include "game/options.h"
#include "game/screenmachine.h"
#include "gl/frame.h"
#include "sim/player.h"

namespace {

using Rgb = glm::ivec3;

// Each expected colour goes through channel, one float channel at a time, so that the test
// compares against the same 8-bit steps the frame holds.
Rgb rgbOf(glm::vec3 c) { return {channel(c.r), channel(c.g), channel(c.b)}; }

// The title's colour and the colours derived from it. kMenuBest and kDim are the title scaled by
// 0.6 (green 0.5 becomes 0.3), kLabel by 0.8 (0.5 becomes 0.4), and kBright by 1.75 (0.5 becomes
// 0.875).
const Rgb kTitle = rgbOf({0.2f, 0.5f, 0.26f});
const Rgb kMenuBest = rgbOf({0.12f, 0.3f, 0.156f});
const Rgb kSelected = rgbOf({0.5f, 0.5f, 0.75f});
const Rgb kUnselected = rgbOf({0.2f, 0.2f, 0.25f});
const Rgb kLabel = rgbOf({0.16f, 0.4f, 0.208f});
const Rgb kDim = rgbOf(0.6f * glm::vec3(0.2f, 0.5f, 0.26f));
const Rgb kBright = rgbOf(1.75f * glm::vec3(0.2f, 0.5f, 0.26f));

// A difference of one step in any channel still matches by default, which absorbs rounding between
// the expected float colour and what the window stores.
bool near(Rgb a, Rgb b, int tolerance = 1) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A pixel rectangle, inclusive.
struct Box {
    // Both corners are inside the box: x0..x1 and y0..y1 are inclusive.
    int x0, y0, x1, y1;
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Where a text may put ink, in window pixels: its measured extent plus room
// for the kerning that draws left of the pen and the last glyph's cell.
Box textBox(GlContext& ctx, const char* text, float x, float baseline, float height, bool centred) {
    // The width comes from laying the text out at the origin. Only the width is used here, with
    // the same height the screen draws it at.
    Font& font = ctx.font.get();
    const float width = font.layoutText(text, 0.0f, 0.0f, height, glm::vec3(1.0f), false);
    // A centred text starts half its width left of x; otherwise x is its right end. A quarter of
    // the height more is allowed for kerning. For a 400-wide text at x 960 and height 100: left =
    // 960 - 200 - 25 = 735.
    const float left = (centred ? x - 0.5f * width : x - width) - 0.25f * height;
    // Half a height beyond the measured width covers the last glyph's cell. In the example, right
    // = 735 + 400 + 50 = 1185.
    const float right = left + width + 0.5f * height;
    // Vertically the box runs from 5% of the height below the baseline to 5% above the cap. It is
    // converted from text units to window pixels.
    const glm::vec2 a = textToPixel(ctx, left, baseline - 0.05f * height);
    const glm::vec2 b = textToPixel(ctx, right, baseline + 1.05f * height);
    // Two pixels more on each side absorb the rounding of the conversion and antialiased edges.
    return {static_cast<int>(std::floor(a.x)) - 2, static_cast<int>(std::floor(a.y)) - 2,
            static_cast<int>(std::ceil(b.x)) + 2, static_cast<int>(std::ceil(b.y)) + 2};
}

// Counts the pixels within one step of colour. The box is first clipped to the frame, so a box
// reaching past the window's edge is allowed.
long countIn(const Frame& frame, const Box& box, Rgb colour) {
    long n = 0;
    for (int y = std::max(0, box.y0); y <= std::min(frame.height - 1, box.y1); ++y) {
        for (int x = std::max(0, box.x0); x <= std::min(frame.width - 1, box.x1); ++x) n += near(frame.at(x, y), colour);
    }
    return n;
}

// Pixels outside every text: the star field alone.
template <class Check>
void forBackground(const Frame& frame, const std::vector<Box>& texts, Check check) {
    // Every pixel of the frame is tested against every box. A pixel inside any box is skipped, so
    // texts whose boxes overlap are excluded once.
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            bool inText = false;
            for (const Box& b : texts) inText = inText || b.contains(x, y);
            if (!inText) check(x, y, frame.at(x, y));
        }
    }
}

// Gives each instantiation a readable name such as 1920x1080.
std::string sizeName(const testing::TestParamInfo<glm::ivec2>& info) {
    return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
}

// A context of the size under test; everything else as in the fixture.
class SizedGlTest : public testing::TestWithParam<glm::ivec2> {
protected:
    // The context is checked before input is reset. The log is emptied so that TearDown counts
    // only this test's errors.
    void SetUp() override {
        EffectProbe::useDiskDriver();
        ASSERT_TRUE(ctx.ok()) << "no GL context (run under xvfb-run)";
        resetInput();
        writeFile("message.log", "");
    }
    void TearDown() override {
        EXPECT_EQ(countOf(readLog(), "ERROR"), 0) << readLog();
    }

    // Built from the test's parameter, so each size gets its own window. The fixture's best is
    // made here, before the test body runs.
    GlContext ctx{GetParam().x, GetParam().y};
    BestScore best;
};

// The two sizes under test. Pixel-count thresholds below scale by width / 1920, so 3000 at 1920
// becomes 2000 at 1280.
const glm::ivec2 kSizes[] = {{1920, 1080}, {1280, 720}};

class GLMenuScreen : public SizedGlTest {};

TEST_P(GLMenuScreen, TitleBestAndTheSelectedEntryOverWhiteStars) {
    // Saved before this test's BestScore is made, so the menu's best line is expected to read Best
    // 4321.
    HighScore::save(4321);
    BestScore best;
    Menu menu{ctx.font.get()};
    // The layout is given in the 1920-wide text units the screens use; textBox maps it to pixels
    // at either size.
    const std::vector<Box> boxes = {
        textBox(ctx, "Vimbrot", 960, 570, 224, true),
        textBox(ctx, "Best 4321", 960, 460, 64, true),
        textBox(ctx, "START", 960, 260, 100, true),
        textBox(ctx, "OPTIONS", 960, 150, 72, true),
        textBox(ctx, "EXIT", 960, 40, 80, true),
    };
    const char* kNames[] = {"start", "options", "exit"};
    for (int selection : {0, 1, 2}) {
        SCOPED_TRACE(kNames[selection]);
        menu.selection = selection;
        menu.render(ctx.target(), best.value());
        const Frame frame = readFrame(ctx);
        saveScreenshot(ctx, "menu_" + std::to_string(ctx.width) + "_" + kNames[selection]);

        // At 1280 wide this asks for more than 2000 title pixels, at 1920 for more than 3000.
        EXPECT_GT(countIn(frame, boxes[0], kTitle), 3000 * ctx.width / 1920);
        EXPECT_GT(countIn(frame, boxes[1], kMenuBest), 500 * ctx.width / 1920);
        for (int entry = 0; entry < 3; ++entry) {
            SCOPED_TRACE(kNames[entry]);
            const Box& box = boxes[static_cast<std::size_t>(2 + entry)];
            const bool chosen = entry == selection;
            EXPECT_GT(countIn(frame, box, chosen ? kSelected : kUnselected), 600 * ctx.width / 1920);
            // Only the chosen entry may carry the selection's colour, and it must carry none of
            // the others'.
            EXPECT_EQ(countIn(frame, box, chosen ? kUnselected : kSelected), 0);
        }

        // Around the texts only stars: grey to white on black, none missing.
        long lit = 0;
        long coloured = 0;
        // Stars are grey: any pixel with unequal channels outside the texts counts as coloured and
        // fails the test.
        forBackground(frame, boxes, [&](int, int, Rgb p) {
            lit += p.r > 0;
            coloured += p.r != p.g || p.g != p.b;
        });
        EXPECT_EQ(coloured, 0);
        // At 1920 x 1080 at least 1036 lit background pixels are needed, so an empty star field
        // fails.
        EXPECT_GT(lit, static_cast<long>(frame.width) * frame.height / 2000);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, GLMenuScreen, testing::ValuesIn(kSizes), sizeName);

class GLOptionsScreen : public SizedGlTest {};

// Both pages in the menu's look: the title, the selected row in the
// selection's colour, the others in the entries', the values written out.
TEST_P(GLOptionsScreen, BothPagesShowTheirRowsWithTheSelectedOneHighlighted) {
    Options options{ctx.font.get()};
    OptionsView view;
    view.musicVolume = 70;
    view.effectsVolume = 100;
    view.muted = true;
    // Several keys are bound to some actions. The Controls page's expected rows give one key name
    // per action.
    view.keys = {{'Q', Action::Left}, {262, Action::Right}, {32, Action::Jump}, {256, Action::Back},
                 {'A', Action::Left}, {'D', Action::Right}, {'J', Action::Jump}, {257, Action::Jump}};
    struct Page {
        OptionsState::Page page;
        const char* title;
        std::vector<const char*> rows;
    } pages[] = {
        {OptionsState::Page::Options, "Options",
         {"MUSIC  70%  MUTED", "EFFECTS  100%  MUTED", "DISPLAY  WINDOW", "PICTURE  AUTO", "CONTROLS", "BACK"}},
        {OptionsState::Page::Controls, "Controls", {"LEFT  Q", "RIGHT  RIGHT", "JUMP  SPACE", "PAUSE  ESCAPE", "RESET", "BACK"}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.title);
        // Each page is drawn with row 1 as the state's row, which the loop below expects in the
        // selection's colour.
        options.state = {page.page, 1, false, ""};
        options.render(ctx.target(), view);
        const Frame frame = readFrame(ctx);
        saveScreenshot(ctx, std::string("options_") + page.title + "_" + std::to_string(ctx.width));
        EXPECT_GT(countIn(frame, textBox(ctx, page.title, 960, 640, 150, true), kTitle), 1500 * ctx.width / 1920);
        for (std::size_t row = 0; row < page.rows.size(); ++row) {
            SCOPED_TRACE(page.rows[row]);
            // Rows stand 80 units apart from a baseline of 500, so the sixth row, BACK, stands on
            // 100.
            const Box box = textBox(ctx, page.rows[row], 960, 500.0f - 80.0f * static_cast<float>(row), 56, true);
            const bool selected = row == 1;
            EXPECT_GT(countIn(frame, box, selected ? kSelected : kUnselected), 150 * ctx.width / 1920);
            EXPECT_EQ(countIn(frame, box, selected ? kUnselected : kSelected), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, GLOptionsScreen, testing::ValuesIn(kSizes), sizeName);

// stored is the high score saved before the screen is made, score the run's own. bright says
// whether the best line is expected in kBright or kDim.
struct BestCase {
    const char* name;
    std::int64_t stored;
    std::int64_t score;
    bool bright;
};

// Lets the test framework print a case by its name.
void PrintTo(const BestCase& c, std::ostream* os) { *os << c.name; }

// A score equal to the stored best counts as a new best, as does a run of zero with nothing
// stored.
const BestCase kBestCases[] = {
    {"NewBestIsBright", 1234, 1234, true},
    {"BelowTheBestIsDim", 2000, 1234, false},
    {"NoScoreAtAllIsBright", 0, 0, true},
};

// A single fixed size. The log is cleared here but checked at the end of the test body, not in
// TearDown.
class GLGameOverScreenTest : public testing::TestWithParam<BestCase> {
protected:
    void SetUp() override {
        EffectProbe::useDiskDriver();
        ASSERT_TRUE(ctx.ok()) << "no GL context (run under xvfb-run)";
        writeFile("message.log", "");
    }

    GlContext ctx{1920, 1080};
};

TEST_P(GLGameOverScreenTest, ScoreAndBestOverRedStars) {
    const BestCase& c = GetParam();
    HighScore::save(c.stored);
    BestScore best;
    GameOver gameOver{ctx.font.get()};
    gameOver.setScore(c.score);
    gameOver.render(ctx.target(), best.value());
    const Frame frame = readFrame(ctx);
    saveScreenshot(ctx, std::string("gameover_") + c.name);

    const std::string score = std::to_string(c.score);
    // The best line shows the stored value, so it is 1234, 2000 or 0 across the three cases.
    const std::string bestText = std::to_string(c.stored);
    const std::vector<Box> boxes = {
        textBox(ctx, "Game Over", 960, 570, 200, true), textBox(ctx, "Score", 960, 420, 72, true),
        textBox(ctx, score.c_str(), 960, 300, 100, true), textBox(ctx, "Best", 960, 180, 64, true),
        textBox(ctx, bestText.c_str(), 960, 110, 48, true),
    };
    EXPECT_GT(countIn(frame, boxes[0], kTitle), 3000);
    EXPECT_GT(countIn(frame, boxes[1], kLabel), 500);
    // The score line is always dim, whatever the best line does.
    EXPECT_GT(countIn(frame, boxes[2], kDim), 300) << "the score line";
    EXPECT_GT(countIn(frame, boxes[3], kLabel), 400);
    EXPECT_GT(countIn(frame, boxes[4], c.bright ? kBright : kDim), 150) << "the best line";
    EXPECT_EQ(countIn(frame, boxes[4], c.bright ? kDim : kBright), 0) << "the best line";

    long red = 0;
    long notRed = 0;
    forBackground(frame, boxes, [&](int, int, Rgb p) {
        // The game-over stars are pure red: any green or blue outside the texts fails. More than
        // 1000 red pixels must remain.
        red += p.r > 0 && p.g == 0 && p.b == 0;
        notRed += p.g != 0 || p.b != 0;
    });
    EXPECT_EQ(notRed, 0);
    EXPECT_GT(red, 1000);
    EXPECT_EQ(countOf(readLog(), "ERROR"), 0) << readLog();
}

INSTANTIATE_TEST_SUITE_P(Runs, GLGameOverScreenTest, testing::ValuesIn(kBestCases),
                         [](const testing::TestParamInfo<BestCase>& info) { return std::string(info.param.name); });

class GLGameScreen : public SizedGlTest {
protected:
    // A run a few seconds in: the ship resting on the first plate.
    std::unique_ptr<Game> newGameInARun(int updates) { return newGameInARun(updates, best); }
    // The game starts from the given stored best and runs updates frames of kFrameDt. Each frame
    // must stay in Playing, and a failure names the frame's index.
    std::unique_ptr<Game> newGameInARun(int updates, BestScore& stored) {
        auto game = std::make_unique<Game>(ctx.plates.get(), ctx.font.get(), stored.value());
        for (int i = 0; i < updates; ++i) {
            FrameInput frame = collectFrame(testInput(), ScreenState::Playing, kFrameDt);
            EXPECT_EQ(game->update(frame).next, ScreenState::Playing) << i;
        }
        return game;
    }
};

// Ink of one colour in the top right corner (above y = 690 of 864).
struct Ink {
    long count = 0;
    // The bounds start past any pixel, so the first match sets all four. With count 0 they stay
    // meaningless, which expectRightAligned guards against by asserting on count first.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
};

Ink inkTopRight(const Frame& frame, Rgb colour) {
    Ink ink;
    // Only the right half and the rows from 690/864 of the height upward are searched. At 1080
    // rows that starts at row 862, at 720 rows at row 575.
    for (int y = frame.height * 690 / 864; y < frame.height; ++y) {
        for (int x = frame.width / 2; x < frame.width; ++x) {
            if (!near(frame.at(x, y), colour)) continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
        }
    }
    return ink;
}

// Both score lines end at x = 1910 of 1920: the last glyph's cell (8 of its
// 8.53 advance units) ends 1/15 of the height before that. The score line
// stands on y = 760 and is 80 high, the best line on 700 and 40 high.
void expectRightAligned(const GlContext& ctx, const Ink& ink, float baseline, float height, const char* what) {
    SCOPED_TRACE(what);
    // An assertion failure here returns from this helper only; the calling test goes on.
    ASSERT_GT(ink.count, 50);
    // The text layout is 1920 x 864 units; px and py map it to the window.
    const float px = static_cast<float>(ctx.width) / 1920.0f;
    const float py = static_cast<float>(ctx.height) / 864.0f;
    // For the score line at height 80 the last cell ends 5.33 units before 1910. maxX must then
    // lie between 1896.67 and 1904.67 units, times px, with a pixel of slack above.
    EXPECT_LE(ink.maxX, (1910.0f - height / 15.0f) * px + 1.0f);
    EXPECT_GE(ink.maxX, (1910.0f - height / 15.0f - 0.1f * height) * px);
    // At 1080 rows (py 1.25) the score line's ink must start at or above row 949 and top out
    // between rows 1039 and 1051.
    EXPECT_GE(ink.minY, baseline * py - 1.0f);
    EXPECT_LE(ink.maxY, (baseline + height) * py + 1.0f);
    EXPECT_GE(ink.maxY, (baseline + 0.9f * height) * py - 1.0f);
}

TEST_P(GLGameScreen, ScoreAndBestAreRightAlignedAtTheTopRight) {
    // A stored best far above the score keeps the best line dim and showing 99999.
    HighScore::save(99999);
    BestScore stored;
    auto game = newGameInARun(120, stored);
    game->player->z = 1234.75f;  // the score the corner shows; the road stays where it is
    game->render(ctx.target());
    const Frame dim = readFrame(ctx);

    const Ink score = inkTopRight(dim, kTitle);
    expectRightAligned(ctx, score, 760, 80, "score 1234");
    // Four advances of 8/7.5 x 80 end at 1910; the stroke of the leading 1
    // begins 2.5 of its 8 grid units into the cell.
    EXPECT_NEAR(score.minX,
                (1910.0f - 4.0f * 80.0f * 8.0f / 7.5f + 2.5f * 10.0f) * static_cast<float>(ctx.width) / 1920.0f,
                0.01f * 80.0f * static_cast<float>(ctx.width) / 1920.0f + 1.0f);
    expectRightAligned(ctx, inkTopRight(dim, kDim), 700, 40, "stored best 99999, dim");
    // No pixel of the bright colour may appear while the score is below the stored best.
    EXPECT_EQ(inkTopRight(dim, kBright).count, 0);

    // Past the stored best the second line shows the score itself, bright.
    game->player->best = 1000;
    game->render(ctx.target());
    const Frame bright = readFrame(ctx);
    saveScreenshot(ctx, "game_score_" + std::to_string(ctx.width));
    expectRightAligned(ctx, inkTopRight(bright, kBright), 700, 40, "score past the best, bright");
    EXPECT_EQ(inkTopRight(bright, kDim).count, 0);
}

TEST_P(GLGameScreen, PauseVeilLeavesTheSceneAt35PercentWithOpaqueTexts) {
    auto game = newGameInARun(150);
    game->render(ctx.target());
    const Frame scene = readFrame(ctx);
    saveScreenshot(ctx, "game_" + std::to_string(ctx.width));

    game->pause.paused = true;
    game->render(ctx.target());
    const Frame paused = readFrame(ctx);
    saveScreenshot(ctx, "paused_" + std::to_string(ctx.width));

    const std::vector<Box> texts = {textBox(ctx, "Paused", 960, 500, 224, true),
                                    textBox(ctx, "RESUME", 960, 260, 80, true),
                                    textBox(ctx, "MENU", 960, 150, 80, true)};
    long checked = 0;
    long wrong = 0;
    long bright = 0;
    std::string firstWrong;
    // Outside the three texts each channel must be 0.35 of the unpaused scene within about one
    // step. A scene channel of 200 must come out between 69 and 71.
    forBackground(paused, texts, [&](int x, int y, Rgb p) {
        const Rgb s = scene.at(x, y);
        ++checked;
        bright += s.r + s.g + s.b > 300;
        for (int i = 0; i < 3; ++i) {
            if (std::abs(p[i] - s[i] * 0.35) <= 1.01) continue;
            if (wrong++ == 0) {
                firstWrong = std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(i) + ": " +
                             std::to_string(p[i]) + " under the veil, " + std::to_string(s[i]) + " without";
            }
            // Once a pixel has a wrong channel, its other channels are skipped, so wrong counts
            // pixels, not channels.
            return;
        }
    });
    EXPECT_EQ(wrong, 0) << "first: " << firstWrong;
    // Requiring three quarters of the window to be checked keeps the text boxes from hiding most
    // of the scene.
    EXPECT_GT(checked, static_cast<long>(ctx.width) * ctx.height * 3 / 4);
    // Without bright scene pixels, a scene dimmed to black would pass the 0.35 check trivially.
    EXPECT_GT(bright, 1000) << "the scene must have something to dim";

    // The texts are opaque: exactly their colours, whatever lies below.
    EXPECT_GT(countIn(paused, texts[0], kTitle), 3000 * ctx.width / 1920);
    // RESUME is expected in the selection's colour.
    EXPECT_GT(countIn(paused, texts[1], kSelected), 800 * ctx.width / 1920);

    // The frame leaves the GL state as the main loop set it.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint cull = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    EXPECT_EQ(cull, GL_BACK);
    GLint viewport[4] = {};
    // The viewport must again cover the whole window after the veil and texts are drawn.
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], ctx.width);
    EXPECT_EQ(viewport[3], ctx.height);
}

INSTANTIATE_TEST_SUITE_P(Windows, GLGameScreen, testing::ValuesIn(kSizes), sizeName);

}  // namespace
