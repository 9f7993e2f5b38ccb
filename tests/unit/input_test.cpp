/*
 * Checks the action table that the keyboard and a gamepad feed. Key events enter through
 * WindowEvents, which records them into the fixture's Input, or through Input::pressKey and
 * releaseKey directly. Pad states are pushed one frame at a time through Input::applyGamepad. Each
 * test then reads the table's held flags, press times and pending tap counters: a release sets a
 * counter to releaseFrames (3 here), and tick counts it down. Tests that loop over cases call
 * SetUp again, so every case starts from an empty table.
 */
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/input.h"

namespace {

// One change of a key, a pad button or the stick's x (code -1: full left).
struct Event {
    // Key and Pad name a key or button in code; Stick moves the left stick's x to code while down
    // and back to 0 when up; Unplug applies a default, disconnected pad state.
    enum Device { Key, Pad, Stick, Unplug } device;
    int code;
    bool down;
    // For a key press, this is the stamp passed to pressKey; for pad events, it is the frame time
    // given to applyGamepad. Key releases ignore it.
    double time;
};

class Keys : public testing::Test {
protected:
    void SetUp() override {
        // A fresh table, as the process starts with one.
        input = Input{};
        // Every expected pending value of 3 below comes from this: a release stores releaseFrames,
        // and each tick lowers it by one.
        input.releaseFrames = 3;
    }

    // Tests send window-level events (keys, focus) through this, the same object the callbacks
    // would reach.
    WindowEvents& events() { return recorded; }
    // Without glfwInit, glfwGetTime reports an error and returns zero, so presses made this way
    // stamp 0. Tests that compare press times overwrite pressTime by hand for that reason.
    void press(int key) { events().key(key, GLFW_PRESS, 0, glfwGetTime()); }
    void release(int key) { events().key(key, GLFW_RELEASE, 0, glfwGetTime()); }
    void repeat(int key) { events().key(key, GLFW_REPEAT, 0, glfwGetTime()); }
    // A press followed at once by its release: the action is left up, with one tap pending at
    // releaseFrames.
    void tap(int key) {
        press(key);
        release(key);
    }

    // The table the window's events are recorded into, as the
    // application's.
    Input input;
    // Declared after input, so the language constructs it after the table it is given.
    WindowEvents recorded{input};
};

TEST_F(Keys, EveryBoundKeyDrivesItsActionOnly) {
    const std::pair<int, Action> bindings[] = {
        {GLFW_KEY_A, Action::Left},      {GLFW_KEY_LEFT, Action::Left},   {GLFW_KEY_D, Action::Right},
        {GLFW_KEY_RIGHT, Action::Right}, {GLFW_KEY_W, Action::Up},        {GLFW_KEY_UP, Action::Up},
        {GLFW_KEY_S, Action::Down},      {GLFW_KEY_DOWN, Action::Down},   {GLFW_KEY_SPACE, Action::Jump},
        {GLFW_KEY_J, Action::Jump},      {GLFW_KEY_ENTER, Action::Jump},  {GLFW_KEY_ESCAPE, Action::Back},
        {GLFW_KEY_F12, Action::ClearLog},
    };
    for (auto [key, action] : bindings) {
        SCOPED_TRACE(key);
        // Resets the table between bindings; otherwise the previous key's tap, still pending at 3,
        // would fail the per-action check below.
        SetUp();
        press(key);
        for (int a = 0; a < kActionCount; ++a) {
            // Every action is checked, so a key that also drove a second action would fail here.
            EXPECT_EQ(input.isHeld(static_cast<Action>(a)), a == static_cast<int>(action)) << "action " << a;
        }
        release(key);
        for (int a = 0; a < kActionCount; ++a) {
            // Only the bound action gets a tap from the release; all others stay at 0.
            EXPECT_EQ(input.pending[a], a == static_cast<int>(action) ? 3 : 0) << "action " << a;
        }
        EXPECT_FALSE(input.isHeld(action));
    }
}

TEST_F(Keys, UnboundKeysAndRepeatsChangeNothing) {
    // The table is first put in a non-empty state (Jump held, odd press time, a Back tap), so an
    // unchanged table after the events proves something.
    press(GLFW_KEY_SPACE);
    input.pressTime[static_cast<int>(Action::Jump)] = 5.0;
    input.pending[static_cast<int>(Action::Back)] = 2;
    const Input before = input;

    // Unknown, keypad, unused letter, function and modifier keys, plus codes no binding uses, both
    // small and large.
    const int unbound[] = {GLFW_KEY_UNKNOWN, GLFW_KEY_KP_ENTER, GLFW_KEY_Q, GLFW_KEY_F11, GLFW_KEY_LEFT_SHIFT, 0, 1000};
    for (int key : unbound) {
        press(key);
        release(key);
    }
    // Repeats of bound keys, one of them already held, must neither restamp the press time nor
    // make a tap.
    repeat(GLFW_KEY_SPACE);
    repeat(GLFW_KEY_ESCAPE);
    repeat(GLFW_KEY_A);

    EXPECT_EQ(input.held, before.held);
    EXPECT_EQ(input.pressTime, before.pressTime);
    EXPECT_EQ(input.pending, before.pending);
}

// The options move Left, Right, Jump and Back to other keys: the new key
// drives the action, the old one nothing, the other keys stay; a key down
// while it is bound (the one pressed to bind it) makes no tap coming up.
TEST_F(Keys, BoundKeysDriveTheirActionsAndTheOldOnesNothing) {
    // The four keys go to Left, Right, Jump and Back in that order. The last argument is the key
    // currently down, so Left starts held.
    input.bindKeys({GLFW_KEY_Q, GLFW_KEY_E, GLFW_KEY_F, GLFW_KEY_P}, GLFW_KEY_Q);
    EXPECT_TRUE(input.isHeld(Action::Left)) << "Q is down as it is bound";
    release(GLFW_KEY_Q);
    EXPECT_FALSE(input.isHeld(Action::Left));
    EXPECT_EQ(input.pending[static_cast<int>(Action::Left)], 0) << "the binding key's release is no tap";

    // A and ENTER are listed to show that the second keys of Left and Jump keep working after the
    // move.
    const std::pair<int, Action> moved[] = {{GLFW_KEY_Q, Action::Left}, {GLFW_KEY_E, Action::Right},
                                            {GLFW_KEY_F, Action::Jump}, {GLFW_KEY_P, Action::Back},
                                            {GLFW_KEY_A, Action::Left}, {GLFW_KEY_ENTER, Action::Jump}};
    for (auto [key, action] : moved) {
        SCOPED_TRACE(key);
        // Clears the previous iteration's tap, so each key is judged on its own.
        input.pending.fill(0);
        tap(key);
        for (int a = 0; a < kActionCount; ++a) {
            EXPECT_EQ(input.pending[a], a == static_cast<int>(action) ? 3 : 0) << "action " << a;
        }
    }
    input.pending.fill(0);
    for (int old : {GLFW_KEY_LEFT, GLFW_KEY_RIGHT, GLFW_KEY_SPACE, GLFW_KEY_ESCAPE}) tap(old);
    // A fresh Input's pending array is all zeros, so any tap from an old key would show here.
    EXPECT_EQ(input.pending, Input{}.pending) << "the old keys are free";

    // Back to the game's own: LEFT steers again, Q does nothing.
    input.bindKeys(defaultBoundKeys());
    // Restoring the defaults leaves the key table the size of a fresh one, so the options' keys
    // were removed, not kept alongside.
    EXPECT_EQ(input.keyTable.size(), Input{}.keyTable.size());
    tap(GLFW_KEY_Q);
    EXPECT_EQ(input.pending, Input{}.pending);
    tap(GLFW_KEY_LEFT);
    EXPECT_EQ(input.pending[static_cast<int>(Action::Left)], 3);
}

TEST_F(Keys, TapsAgeOutAfterReleaseFramesTicks) {
    // With releaseFrames 3, a tap survives two game updates and is gone at the third.
    const std::pair<int, bool> cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {10, false}};
    for (auto [ticks, consumable] : cases) {
        SCOPED_TRACE(ticks);
        // Each case starts with a fresh tap, since the previous case's read or ageing left the
        // counter at 0.
        tap(GLFW_KEY_ESCAPE);
        for (int i = 0; i < ticks; ++i) input.tick();
        EXPECT_EQ(input.consumeTap(Action::Back), consumable);
        EXPECT_FALSE(input.consumeTap(Action::Back));  // reported once only
        // Consuming zeroes the counter whether the tap was still live or had already aged out.
        EXPECT_EQ(input.pending[static_cast<int>(Action::Back)], 0);
    }

    // Without ticks (menu, game over) a tap waits indefinitely.
    tap(GLFW_KEY_F12);
    // No tick runs between this tap and the read, as on screens where the game does not update.
    EXPECT_TRUE(input.consumeTap(Action::ClearLog));

    // Ticking never takes a counter below zero, and releaseFrames is what a
    // release sets.
    for (int i = 0; i < 5; ++i) input.tick();
    // Five ticks on all-zero counters must leave them at zero, not negative.
    EXPECT_EQ(input.pending, (std::array<int, kActionCount>{}));
    input.releaseFrames = 7;
    tap(GLFW_KEY_J);
    // The counter takes the releaseFrames value in force at release time, not the one set in
    // SetUp.
    EXPECT_EQ(input.pending[static_cast<int>(Action::Jump)], 7);
}

TEST_F(Keys, TapCountsOnReleaseAndAPressCancelsIt) {
    press(GLFW_KEY_SPACE);
    for (int i = 0; i < 5; ++i) repeat(GLFW_KEY_SPACE);
    // Five repeats while SPACE is held make no tap; only a release does.
    EXPECT_FALSE(input.consumeTap(Action::Jump));  // holding is no tap
    release(GLFW_KEY_SPACE);
    press(GLFW_KEY_ENTER);  // same action pressed again before the tap was read
    // ENTER is another Jump key, and its press cancels the tap SPACE's release left pending.
    EXPECT_FALSE(input.consumeTap(Action::Jump));
    release(GLFW_KEY_ENTER);
    // Only ENTER's own release makes a tap now.
    EXPECT_TRUE(input.consumeTap(Action::Jump));
}

TEST_F(Keys, HeldOverComparesPressTimes) {
    const int left = static_cast<int>(Action::Left);
    const int right = static_cast<int>(Action::Right);
    struct Case {
        bool leftHeld, rightHeld;
        double leftTime, rightTime;
        bool leftWins, rightWins;
    };
    // isHeldOver(a, b) needs a held. A held rival b only loses when a's press time is strictly
    // later, and an up rival loses whatever the times.
    const Case cases[] = {
        {false, false, 1.0, 2.0, false, false},
        {true, false, 1.0, 2.0, true, false},   // the other is up: older press still wins
        {false, true, 3.0, 2.0, false, true},
        {true, true, 1.0, 2.0, false, true},    // later press wins
        {true, true, 2.0, 1.0, true, false},
        {true, true, 1.5, 1.5, false, false},   // equal times: neither wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leftHeld << c.rightHeld << " " << c.leftTime << " " << c.rightTime);
        // The fields are written directly, so no event path or clock is involved.
        input.held[left] = c.leftHeld;
        input.held[right] = c.rightHeld;
        input.pressTime[left] = c.leftTime;
        input.pressTime[right] = c.rightTime;
        EXPECT_EQ(input.isHeldOver(Action::Left, Action::Right), c.leftWins);
        EXPECT_EQ(input.isHeldOver(Action::Right, Action::Left), c.rightWins);
    }
}

// Presses stamp the GLFW clock: the key pressed last steers, and releasing it
// hands steering back to the key still down.
TEST_F(Keys, LaterPressSteersUntilReleased) {
    // glfwGetTime only advances once GLFW is initialised, which needs a display.
    if (!glfwInit()) GTEST_SKIP() << "GLFW needs a display for its clock";
    press(GLFW_KEY_A);
    const double leftTime = input.pressTime[static_cast<int>(Action::Left)];
    EXPECT_GT(leftTime, 0.0);
    // Busy-waits until the clock moves on, so RIGHT gets a strictly later stamp; equal stamps
    // would give neither action the win.
    while (glfwGetTime() == leftTime) {
    }
    press(GLFW_KEY_RIGHT);
    EXPECT_TRUE(input.isHeldOver(Action::Right, Action::Left));
    EXPECT_FALSE(input.isHeldOver(Action::Left, Action::Right));
    repeat(GLFW_KEY_A);  // a repeat is no new press
    EXPECT_EQ(input.pressTime[static_cast<int>(Action::Left)], leftTime);
    EXPECT_TRUE(input.isHeldOver(Action::Right, Action::Left));
    release(GLFW_KEY_RIGHT);
    // Once RIGHT is up, Left wins on being the only one held, despite its older stamp.
    EXPECT_TRUE(input.isHeldOver(Action::Left, Action::Right));
    EXPECT_FALSE(input.isHeldOver(Action::Right, Action::Left));
    // Ends GLFW, so later tests again get zero from glfwGetTime.
    glfwTerminate();
}

// The gamepad reaches the table through Input::applyGamepad, one state per
// frame; here the states are made by hand, as no pad can be plugged in.
class Pad : public Keys {
protected:
    void SetUp() override {
        Keys::SetUp();
        // The state is rebuilt too, because tests loop over SetUp and buttons left down would
        // carry into the next case.
        state = GamepadState{};
        state.connected = true;
    }

    // Applies whatever the persistent state holds, like one polled frame. Time defaults to 1.0
    // where the stamp does not matter.
    void frame(double time = 1.0) { input.applyGamepad(state, time); }
    // Changes one button and applies the frame; other buttons and axes keep their last values.
    void button(int b, bool down, double time = 1.0) {
        state.buttons[b] = down;
        frame(time);
    }
    // Sets both left-stick axes at once, so a diagonal is one frame.
    void stick(float x, float y, double time = 1.0) {
        state.axes[GLFW_GAMEPAD_AXIS_LEFT_X] = x;
        state.axes[GLFW_GAMEPAD_AXIS_LEFT_Y] = y;
        frame(time);
    }

    GamepadState state;
};

TEST_F(Pad, EveryPadControlDrivesItsActionOnly) {
    struct Case {
        const char* name;
        int button;   // -1: the stick instead
        float x, y;   // the stick's position
        int action;   // -1: no action at all
    };
    // Negative y is Up and positive y is Down. Buttons with action -1 are unbound, and a stick at
    // half travel is not yet past the threshold.
    const Case cases[] = {
        {"d-pad left", GLFW_GAMEPAD_BUTTON_DPAD_LEFT, 0, 0, int(Action::Left)},
        {"d-pad right", GLFW_GAMEPAD_BUTTON_DPAD_RIGHT, 0, 0, int(Action::Right)},
        {"d-pad up", GLFW_GAMEPAD_BUTTON_DPAD_UP, 0, 0, int(Action::Up)},
        {"d-pad down", GLFW_GAMEPAD_BUTTON_DPAD_DOWN, 0, 0, int(Action::Down)},
        {"stick left", -1, -1.0f, 0, int(Action::Left)},
        {"stick right", -1, 1.0f, 0, int(Action::Right)},
        {"stick up", -1, 0, -1.0f, int(Action::Up)},
        {"stick down", -1, 0, 1.0f, int(Action::Down)},
        {"A", GLFW_GAMEPAD_BUTTON_A, 0, 0, int(Action::Jump)},
        {"Start", GLFW_GAMEPAD_BUTTON_START, 0, 0, int(Action::PadStart)},
        {"B", GLFW_GAMEPAD_BUTTON_B, 0, 0, int(Action::PadBack)},
        {"X", GLFW_GAMEPAD_BUTTON_X, 0, 0, -1},
        {"Y", GLFW_GAMEPAD_BUTTON_Y, 0, 0, -1},
        {"Back", GLFW_GAMEPAD_BUTTON_BACK, 0, 0, -1},
        {"Guide", GLFW_GAMEPAD_BUTTON_GUIDE, 0, 0, -1},
        {"left bumper", GLFW_GAMEPAD_BUTTON_LEFT_BUMPER, 0, 0, -1},
        {"right thumb", GLFW_GAMEPAD_BUTTON_RIGHT_THUMB, 0, 0, -1},
        {"stick inside half its travel", -1, -0.5f, 0.5f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.button >= 0) {
            // The press at 2.0 lets the check below tell a stamped press from the untouched 0.0.
            button(c.button, true, 2.0);
        } else {
            stick(c.x, c.y, 2.0);
        }
        for (int a = 0; a < kActionCount; ++a) {
            EXPECT_EQ(input.held[a], a == c.action) << "action " << a;
            EXPECT_EQ(input.pressTime[a], a == c.action ? 2.0 : 0.0) << "action " << a;
        }
        frame(3.0);  // held on: no new press
        if (c.action >= 0) {
            // Applying the same held state again at 3.0 keeps the stamp from 2.0.
            EXPECT_EQ(input.pressTime[c.action], 2.0);
        }
        if (c.button >= 0) {
            button(c.button, false);
        } else {
            stick(0, 0);
        }
        for (int a = 0; a < kActionCount; ++a) {
            EXPECT_FALSE(input.held[a]) << "action " << a;
            EXPECT_EQ(input.pending[a], a == c.action ? 3 : 0) << "a release is one tap, action " << a;
        }
    }
}

TEST_F(Pad, RightStickAndTriggersAreNotBound) {
    for (int axis : {GLFW_GAMEPAD_AXIS_RIGHT_X, GLFW_GAMEPAD_AXIS_RIGHT_Y, GLFW_GAMEPAD_AXIS_LEFT_TRIGGER,
                     GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER}) {
        // Each axis is pushed to both ends and then returned to 0, so a stray binding would leave
        // both a held flag and a tap.
        for (float v : {-1.0f, 1.0f}) {
            state.axes[axis] = v;
            frame();
            EXPECT_EQ(input.held, decltype(input.held){}) << axis << " " << v;
            state.axes[axis] = 0;
            frame();
        }
    }
    EXPECT_EQ(input.pending, decltype(input.pending){});
}

TEST_F(Pad, StickPressesPastHalfAndLetsGoOnlyBelowTheHysteresis) {
    // The stick's x over successive frames, and whether Right is held after
    // each: down past 0.5, up again only under 0.4.
    const std::pair<float, bool> frames[] = {
        {0.3f, false}, {0.5f, false}, {0.51f, true}, {0.45f, true}, {0.49f, true},  {0.41f, true},
        {0.39f, false}, {0.45f, false}, {0.5f, false}, {0.9f, true}, {0.42f, true}, {-0.2f, false},
    };
    int presses = 0, taps = 0;
    double time = 1.0;
    for (auto [x, heldAfter] : frames) {
        SCOPED_TRACE(x);
        const bool was = input.isHeld(Action::Right);
        // The time grows each frame, so every press gets its own stamp.
        stick(x, 0.0f, time += 1.0);
        EXPECT_EQ(input.isHeld(Action::Right), heldAfter);
        if (!was && heldAfter) ++presses;
        // Reading every frame picks up each release's tap and clears it, so taps count releases,
        // not leftovers.
        if (input.consumeTap(Action::Right)) ++taps;
        // Even -0.2 stays inside the dead zone, so Right's release never presses Left.
        EXPECT_FALSE(input.isHeld(Action::Left));
    }
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(taps, 2);

    // The same on the left and on the vertical axis.
    stick(-0.6f, 0.6f);
    EXPECT_TRUE(input.isHeld(Action::Left));
    EXPECT_TRUE(input.isHeld(Action::Down));
    // 0.45 is under the press threshold but above 0.4, so both axes keep their actions.
    stick(-0.45f, 0.45f);
    EXPECT_TRUE(input.isHeld(Action::Left));
    EXPECT_TRUE(input.isHeld(Action::Down));
    stick(-0.35f, 0.35f);
    EXPECT_FALSE(input.isHeld(Action::Left));
    EXPECT_FALSE(input.isHeld(Action::Down));
}

TEST_F(Pad, DpadAndStickTogetherAreOneControl) {
    button(GLFW_GAMEPAD_BUTTON_DPAD_LEFT, true, 2.0);
    stick(-1.0f, 0.0f, 3.0);
    // The d-pad and the stick count as one pad control for Left: the stick joining at 3.0 leaves
    // the 2.0 stamp.
    EXPECT_EQ(input.pressTime[int(Action::Left)], 2.0) << "the stick joining in is no new press";
    button(GLFW_GAMEPAD_BUTTON_DPAD_LEFT, false);
    EXPECT_TRUE(input.isHeld(Action::Left)) << "the stick still holds it";
    // Letting go of the d-pad while the stick holds Left makes no tap; the tap comes only when the
    // pad lets go of Left entirely.
    EXPECT_FALSE(input.consumeTap(Action::Left));
    stick(0.0f, 0.0f);
    EXPECT_FALSE(input.isHeld(Action::Left));
    EXPECT_TRUE(input.consumeTap(Action::Left));
}

TEST_F(Pad, KeysAndPadMixAndTheLaterPressWins) {
    press(GLFW_KEY_LEFT);
    // The key's stamp from glfwGetTime is zero here, so it is set by hand to order it before the
    // pad's press at 6.0.
    input.pressTime[int(Action::Left)] = 5.0;
    button(GLFW_GAMEPAD_BUTTON_DPAD_RIGHT, true, 6.0);
    EXPECT_TRUE(input.isHeldOver(Action::Right, Action::Left));
    EXPECT_FALSE(input.isHeldOver(Action::Left, Action::Right));
    button(GLFW_GAMEPAD_BUTTON_DPAD_RIGHT, false);
    // With the pad's Right up, the key's Left is the only one held and wins.
    EXPECT_TRUE(input.isHeldOver(Action::Left, Action::Right)) << "the key still steers left";

    // The other way round: the pad first, the key later.
    stick(-1.0f, 0.0f, 7.0);
    press(GLFW_KEY_D);
    // Set by hand, as D's real stamp is zero, to come after the stick's 7.0.
    input.pressTime[int(Action::Right)] = 8.0;
    EXPECT_TRUE(input.isHeldOver(Action::Right, Action::Left));

    // Holding Jump on both: the pad letting go makes a tap, and the key
    // still holds the action.
    press(GLFW_KEY_SPACE);
    // The key and the pad are separate controls: the pad's release makes a tap even though SPACE
    // still holds Jump.
    button(GLFW_GAMEPAD_BUTTON_A, true);
    button(GLFW_GAMEPAD_BUTTON_A, false);
    EXPECT_TRUE(input.isHeld(Action::Jump));
    EXPECT_TRUE(input.consumeTap(Action::Jump));
    release(GLFW_KEY_SPACE);
    EXPECT_FALSE(input.isHeld(Action::Jump));
}

TEST_F(Pad, PadTapsAgeLikeKeyTaps) {
    for (int ticks : {0, 1, 2, 3}) {
        SCOPED_TRACE(ticks);
        // Start's press and release over two frames leave one PadStart tap at releaseFrames, which
        // then ages as key taps do.
        button(GLFW_GAMEPAD_BUTTON_START, true);
        button(GLFW_GAMEPAD_BUTTON_START, false);
        for (int i = 0; i < ticks; ++i) input.tick();
        EXPECT_EQ(input.consumeTap(Action::PadStart), ticks < 3);
        EXPECT_FALSE(input.consumeTap(Action::Back)) << "the pad never makes an Escape tap";
    }
}

TEST_F(Pad, UnpluggingLetsGoWithoutTapsAndPluggingInPicksUp) {
    button(GLFW_GAMEPAD_BUTTON_A, true);
    stick(1.0f, 0.0f);
    ASSERT_TRUE(input.isHeld(Action::Jump));
    ASSERT_TRUE(input.isHeld(Action::Right));
    // A disconnected default state drops every pad-held action, and the test expects no tap from
    // it.
    input.applyGamepad(GamepadState{}, 2.0);  // unplugged
    EXPECT_FALSE(input.isHeld(Action::Jump));
    EXPECT_FALSE(input.isHeld(Action::Right));
    EXPECT_EQ(input.pending, decltype(input.pending){});

    // The fixture's state still has A and the stick down. After the unplug they count as a new
    // press, stamped 3.0.
    frame(3.0);  // plugged in again with A and the stick still down
    EXPECT_TRUE(input.isHeld(Action::Jump));
    EXPECT_EQ(input.pressTime[int(Action::Jump)], 3.0);
    EXPECT_TRUE(input.isHeld(Action::Right));
}

TEST_F(Pad, FocusLossReleasesEverythingWithoutTapsOnce) {
    struct Case {
        const char* name;
        // Captureless lambdas convert to these plain function pointers, so the cases table can
        // hold them.
        void (*lose)(WindowEvents&);
        void (*regain)(WindowEvents&);
    };
    const Case cases[] = {
        {"focus", [](WindowEvents& events) { events.focus(false); }, [](WindowEvents& events) { events.focus(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        press(GLFW_KEY_SPACE);
        press(GLFW_KEY_RIGHT);
        button(GLFW_GAMEPAD_BUTTON_DPAD_LEFT, true);
        // A tap made before the loss must survive it.
        input.pending[int(Action::Up)] = 2;  // a tap made before the loss stays

        c.lose(events());
        // Every held action is cleared, the pad's d-pad Left included.
        EXPECT_EQ(input.held, decltype(input.held){});
        // GLFW then releases the keys it saw held: still no taps, so no
        // Jump tap can resume the pause the loss brings.
        release(GLFW_KEY_SPACE);
        release(GLFW_KEY_RIGHT);
        EXPECT_EQ(input.pending[int(Action::Jump)], 0);
        EXPECT_EQ(input.pending[int(Action::Right)], 0);
        EXPECT_EQ(input.pending[int(Action::Left)], 0);
        EXPECT_EQ(input.pending[int(Action::Up)], 2);
        // The loss is reported once to whoever takes it, so a single reader can react, such as by
        // pausing.
        EXPECT_TRUE(input.takeInterruption());
        EXPECT_FALSE(input.takeInterruption()) << "reported once";

        c.regain(events());
        EXPECT_FALSE(input.takeInterruption()) << "getting the window back is no interruption";
        // After the window is back, a tap is counted as usual.
        tap(GLFW_KEY_ENTER);
        EXPECT_TRUE(input.consumeTap(Action::Jump)) << "taps count again once the window is back";
    }
}


// An action stays held while any of its keys or its pad control is down; every
// release still makes a tap, and every press stamps the press time.
struct HeldCase {
    const char* name;
    std::vector<Event> events;
    Action action;
    bool held;
    // The expected counter for the action after all events; 3 means one live tap.
    int pending;
    // The expected stamp: each press of any of the action's controls restamps it, and a release
    // leaves it.
    double pressTime;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

// A repress cancels the pending tap (pending 0, stamp 4.0), and a release never seen down still
// taps. Other actions' keys leave Left's stamp at 1.0.
const HeldCase kHeldCases[] = {
    {"AAndLeftArrowHeldThenALetGo", {{Event::Key, GLFW_KEY_A, true, 1.0}, {Event::Key, GLFW_KEY_LEFT, true, 2.0},
                                     {Event::Key, GLFW_KEY_A, false, 3.0}},
     Action::Left, true, 3, 2.0},
    {"ArrowLetGoWhileAHeld", {{Event::Key, GLFW_KEY_A, true, 1.0}, {Event::Key, GLFW_KEY_LEFT, true, 2.0},
                              {Event::Key, GLFW_KEY_LEFT, false, 3.0}},
     Action::Left, true, 3, 2.0},
    {"BothLetGo", {{Event::Key, GLFW_KEY_A, true, 1.0}, {Event::Key, GLFW_KEY_LEFT, true, 2.0},
                   {Event::Key, GLFW_KEY_LEFT, false, 3.0}, {Event::Key, GLFW_KEY_A, false, 4.0}},
     Action::Left, false, 3, 2.0},
    {"TwoOfThreeJumpKeysLetGo", {{Event::Key, GLFW_KEY_SPACE, true, 1.0}, {Event::Key, GLFW_KEY_J, true, 2.0},
                                 {Event::Key, GLFW_KEY_ENTER, true, 3.0}, {Event::Key, GLFW_KEY_J, false, 4.0},
                                 {Event::Key, GLFW_KEY_SPACE, false, 5.0}},
     Action::Jump, true, 3, 3.0},
    {"DpadLeftLetGoWhileTheLeftKeyHeld", {{Event::Key, GLFW_KEY_LEFT, true, 1.0},
                                          {Event::Pad, GLFW_GAMEPAD_BUTTON_DPAD_LEFT, true, 2.0},
                                          {Event::Pad, GLFW_GAMEPAD_BUTTON_DPAD_LEFT, false, 3.0}},
     Action::Left, true, 3, 2.0},
    {"KeyLetGoWhileTheStickHolds", {{Event::Stick, -1, true, 1.0}, {Event::Key, GLFW_KEY_A, true, 2.0},
                                    {Event::Key, GLFW_KEY_A, false, 3.0}},
     Action::Left, true, 3, 2.0},
    {"PadUnpluggedWhileAKeyHolds", {{Event::Key, GLFW_KEY_D, true, 1.0},
                                    {Event::Pad, GLFW_GAMEPAD_BUTTON_DPAD_RIGHT, true, 2.0},
                                    {Event::Unplug, 0, false, 3.0}},
     Action::Right, true, 0, 2.0},
    {"KeyAndPadBothLetGo", {{Event::Pad, GLFW_GAMEPAD_BUTTON_A, true, 1.0}, {Event::Key, GLFW_KEY_SPACE, true, 2.0},
                            {Event::Pad, GLFW_GAMEPAD_BUTTON_A, false, 3.0},
                            {Event::Key, GLFW_KEY_SPACE, false, 4.0}},
     Action::Jump, false, 3, 2.0},
    {"ARepressedWhileTheArrowHolds", {{Event::Key, GLFW_KEY_LEFT, true, 1.0}, {Event::Key, GLFW_KEY_A, true, 2.0},
                                      {Event::Key, GLFW_KEY_A, false, 3.0}, {Event::Key, GLFW_KEY_A, true, 4.0}},
     Action::Left, true, 0, 4.0},
    {"ReleaseOfAKeyNeverSeenDown", {{Event::Key, GLFW_KEY_ESCAPE, false, 1.0}}, Action::Back, false, 3, 0.0},
    {"OtherActionsKeysDoNotHold", {{Event::Key, GLFW_KEY_A, true, 1.0}, {Event::Key, GLFW_KEY_D, true, 2.0},
                                   {Event::Key, GLFW_KEY_A, false, 3.0}},
     Action::Left, false, 3, 1.0},
};

// Reuses the Keys fixture's table and releaseFrames of 3 for each parameter.
class HeldKeys : public Keys, public testing::WithParamInterface<HeldCase> {};

TEST_P(HeldKeys, ReleaseKeepsTheActionHeldWhileAnotherOfItsControlsIsDown) {
    const HeldCase& c = GetParam();
    // A local pad state, kept across the case's events, so buttons and the stick accumulate as
    // they would on one pad.
    GamepadState pad;
    pad.connected = true;
    for (const Event& e : c.events) {
        switch (e.device) {
            case Event::Key:
                if (e.down) {
                    // Calls the table directly with the event's time, bypassing glfwGetTime, so
                    // stamps are exact.
                    input.pressKey(e.code, e.time);
                } else {
                    input.releaseKey(e.code);
                }
                break;
            case Event::Pad:
                pad.buttons[e.code] = e.down;
                input.applyGamepad(pad, e.time);
                break;
            case Event::Stick:
                // The event's code doubles as the stick's x (-1 for full left) while down, and
                // returns to 0 when up.
                pad.axes[GLFW_GAMEPAD_AXIS_LEFT_X] = e.down ? static_cast<float>(e.code) : 0.0f;
                input.applyGamepad(pad, e.time);
                break;
            case Event::Unplug:
                // The local pad keeps its buttons but is not applied again, so nothing re-presses
                // after the unplug.
                input.applyGamepad(GamepadState{}, e.time);
                break;
        }
    }
    EXPECT_EQ(input.isHeld(c.action), c.held);
    EXPECT_EQ(input.pending[static_cast<int>(c.action)], c.pending);
    EXPECT_EQ(input.pressTime[static_cast<int>(c.action)], c.pressTime);
}

INSTANTIATE_TEST_SUITE_P(Controls, HeldKeys, testing::ValuesIn(kHeldCases),
                         [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// Keys through the real callback: steering goes on while the arrow is down.
TEST_F(Keys, SteeringGoesOnWhileTheOtherKeyIsDown) {
    press(GLFW_KEY_A);
    press(GLFW_KEY_LEFT);
    // Releasing A makes a tap even though LEFT keeps Left held.
    release(GLFW_KEY_A);
    EXPECT_TRUE(input.isHeldOver(Action::Left, Action::Right));
    EXPECT_TRUE(input.consumeTap(Action::Left));
    release(GLFW_KEY_LEFT);
    EXPECT_FALSE(input.isHeld(Action::Left));
    EXPECT_TRUE(input.consumeTap(Action::Left));
}

// A screen taking over drops the action's tap, and a key or pad control
// still down makes no tap when let go; pressed again, it counts.
TEST_F(Pad, StartAfreshWaitsForAFreshPress) {
    // SPACE is held, J leaves a Jump tap, pad A holds Jump, ESCAPE is held, and Up gets a seeded
    // tap, all before the screen changes.
    press(GLFW_KEY_SPACE);
    tap(GLFW_KEY_J);
    button(GLFW_GAMEPAD_BUTTON_A, true);
    press(GLFW_KEY_ESCAPE);
    input.pending[int(Action::Up)] = 2;
    // Drops each action's tap and marks its controls still down, so their later releases make no
    // taps.
    for (Action a : {Action::Jump, Action::Back}) input.startAfresh(a);
    EXPECT_EQ(input.pending[int(Action::Jump)], 0);
    EXPECT_EQ(input.pending[int(Action::Up)], 2) << "other actions keep their taps";
    EXPECT_TRUE(input.isHeld(Action::Jump)) << "the keys are still down";

    release(GLFW_KEY_SPACE);
    button(GLFW_GAMEPAD_BUTTON_A, false);
    release(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(input.isHeld(Action::Jump));
    EXPECT_FALSE(input.isHeld(Action::Back));
    // None of the three releases after startAfresh produced a tap.
    EXPECT_FALSE(input.consumeTap(Action::Jump));
    EXPECT_FALSE(input.consumeTap(Action::Back));

    // A fresh press and release of a marked key makes a tap again.
    tap(GLFW_KEY_SPACE);
    EXPECT_TRUE(input.consumeTap(Action::Jump)) << "pressed again, the key counts";
    button(GLFW_GAMEPAD_BUTTON_A, true);
    button(GLFW_GAMEPAD_BUTTON_A, false);
    EXPECT_TRUE(input.consumeTap(Action::Jump)) << "so does the pad";
    tap(GLFW_KEY_ESCAPE);
    EXPECT_TRUE(input.consumeTap(Action::Back));

    // A key still down when the focus goes is let go by GLFW; once the
    // window is back, its next press counts as any other.
    press(GLFW_KEY_ENTER);
    input.startAfresh(Action::Jump);
    events().focus(false);
    release(GLFW_KEY_ENTER);
    events().focus(true);
    tap(GLFW_KEY_ENTER);
    EXPECT_TRUE(input.consumeTap(Action::Jump));
}


}  // namespace
