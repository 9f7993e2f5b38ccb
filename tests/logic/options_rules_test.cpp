// The options screen's rules without a window: what each page makes of a
// frame's taps, Escape and the key pressed, given what the page shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/keynames.h"
#include "game/screenrules.h"

namespace {

// Key codes for the binding cases: Q is bound to nothing in defaultView, while A and kKeyLeft are
// both bound to Left there, so pressing them on another action's row is refused.
constexpr int kKeyQ = 'Q';
constexpr int kKeyA = 'A';
constexpr int kKeyLeft = 263;

// Sets only the tapped flags, one per listed action, and leaves everything held unset; an action
// listed twice is simply tapped once.
InputSnapshot tapping(const std::vector<Action>& actions) {
    InputSnapshot input;
    for (Action a : actions) input.tapped[InputSnapshot::index(a)] = true;
    return input;
}

// The game's own key table, the movable keys first, as the page gets it.
OptionsView defaultView() {
    OptionsView view;
    view.musicVolume = 70;
    view.effectsVolume = 50;
    // Entry 3 (Escape to Back) and the last entry (F12 to ClearLog) are the ones the Controls-page
    // test overwrites. The refusal messages in the binding cases rely on A and kKeyLeft both
    // mapping to Left here.
    view.keys = {{kKeyLeft, Action::Left}, {262, Action::Right}, {32, Action::Jump}, {kKeyEscape, Action::Back},
                 {kKeyA, Action::Left},    {'D', Action::Right}, {'W', Action::Up},  {265, Action::Up},
                 {'S', Action::Down},      {264, Action::Down},  {'J', Action::Jump}, {257, Action::Jump},
                 {kKeyF12, Action::ClearLog}};
    return view;
}

// Builds an effect of the given kind carrying a number, such as a new volume, with every other
// field left at its default. This lets it compare equal to what updateOptions emits.
Effect valued(Effect::Kind kind, int value) {
    Effect effect{kind};
    effect.value = value;
    return effect;
}

// Escape's key down now makes no Back tap coming up.
Effect afresh(Action action) { return {Effect::Kind::StartAfresh, nullptr, 0, action}; }

// A BindKey effect names the action in action and carries the key code in value, so
// binding(Action::Left, kKeyQ) is what binding Q to Left is expected to produce.
Effect binding(Action action, int key) {
    Effect effect{Effect::Kind::BindKey};
    effect.action = action;
    effect.value = key;
    return effect;
}

// The outcome's effects that are not sounds.
std::vector<Effect> changesOf(const Outcome& outcome) {
    std::vector<Effect> changes;
    for (const Effect& e : outcome.effects) {
        // Sounds are split off so the case tables state only the changes, and whether anything is
        // heard is checked on its own.
        if (e.kind != Effect::Kind::PlaySound) changes.push_back(e);
    }
    return changes;
}

// Collects the names of the sounds to play, in the order the outcome lists them; non-sound effects
// are skipped.
std::vector<std::string> soundsOf(const Outcome& outcome) {
    std::vector<std::string> sounds;
    for (const Effect& e : outcome.effects) {
        if (e.kind == Effect::Kind::PlaySound) sounds.emplace_back(e.sound);
    }
    return sounds;
}

// One frame on the options page: the row the cursor starts on, the taps and Escape presses of that
// frame, and the view shown. The last four fields are the expected non-sound effects, next screen,
// page and row.
struct PageCase {
    const char* name;
    int row;
    std::vector<Action> taps;
    int escapes;
    OptionsView view;
    std::vector<Effect> changes;
    ScreenState next;
    OptionsState::Page page;
    int rowAfter;
};

// The variants put a value at its limit: music at 0 and effects at 100, so a step past the limit
// does nothing. Lowest sets the picture to the last choice. withGhost adds the GHOST row with the
// ghost on, and ghostOff is the same with it off.
std::vector<PageCase> pageCases() {
    OptionsView quiet = defaultView();
    quiet.musicVolume = 0;
    OptionsView loud = defaultView();
    loud.effectsVolume = 100;
    OptionsView lowest = defaultView();
    lowest.picture = kPictureChoiceCount - 1;
    OptionsView withGhost = defaultView();
    withGhost.ghostShown = true;
    OptionsView ghostOff = withGhost;
    ghostOff.ghost = false;
    using K = Effect::Kind;
    using P = OptionsState::Page;
    const ScreenState options = ScreenState::Options;
    // Rows without a best run: 0 music, 1 effects, 2 display, 3 picture, 4 controls, 5 back.
    // Volumes move by 10 (70 gives 80 or 60). EscapeLeaves shows an Escape outranking a Right tap
    // in the same frame. TheBackKeyLeaves shows Back outranking Jump, so the display is not
    // toggled.
    return {
        {"MusicUpByTen", 0, {Action::Right}, 0, defaultView(), {valued(K::SetMusicVolume, 80)}, options, P::Options, 0},
        {"MusicDownByTen", 0, {Action::Left}, 0, defaultView(), {valued(K::SetMusicVolume, 60)}, options, P::Options, 0},
        {"MusicStopsAtNothing", 0, {Action::Left}, 0, quiet, {}, options, P::Options, 0},
        {"EffectsDownByTen", 1, {Action::Left}, 0, defaultView(), {valued(K::SetEffectsVolume, 40)}, options,
         P::Options, 1},
        {"EffectsStopAtFull", 1, {Action::Right}, 0, loud, {}, options, P::Options, 1},
        {"DisplaySwitchesByJump", 2, {Action::Jump}, 0, defaultView(), {{K::ToggleDisplay}}, options, P::Options, 2},
        {"DisplaySwitchesByLeft", 2, {Action::Left}, 0, defaultView(), {{K::ToggleDisplay}}, options, P::Options, 2},
        {"PictureStepsDown", 3, {Action::Right}, 0, defaultView(), {valued(K::SetPicture, 1)}, options, P::Options, 3},
        {"PictureStopsAtAuto", 3, {Action::Left}, 0, defaultView(), {}, options, P::Options, 3},
        {"PictureStopsAtTheLowest", 3, {Action::Right}, 0, lowest, {}, options, P::Options, 3},
        {"ControlsOpenTheirPage", 4, {Action::Jump}, 0, defaultView(), {}, options, P::Controls, 0},
        {"BackLeavesToTheMenu", 5, {Action::Jump}, 0, defaultView(), {}, ScreenState::Menu, P::Options, 5},
        {"TheBackKeyLeaves", 2, {Action::Back, Action::Jump}, 0, defaultView(), {}, ScreenState::Menu, P::Options, 2},
        {"ThePadsBLeaves", 1, {Action::PadBack}, 0, defaultView(), {}, ScreenState::Menu, P::Options, 1},
        {"EscapeLeaves", 0, {Action::Right}, 1, defaultView(), {afresh(Action::Back)}, ScreenState::Menu, P::Options,
         0},
        {"DownMoves", 0, {Action::Down}, 0, defaultView(), {}, options, P::Options, 1},
        {"DownStopsAtBack", 5, {Action::Down}, 0, defaultView(), {}, options, P::Options, 5},
        {"UpStopsAtMusic", 0, {Action::Up}, 0, defaultView(), {}, options, P::Options, 0},
        // With a best run the GHOST row comes after PICTURE; the rows below move down.
        {"GhostTurnsOffByJump", 4, {Action::Jump}, 0, withGhost, {valued(K::SetGhost, 0)}, options, P::Options, 4},
        {"GhostTurnsOnByRight", 4, {Action::Right}, 0, ghostOff, {valued(K::SetGhost, 1)}, options, P::Options, 4},
        {"ControlsOneRowLower", 5, {Action::Jump}, 0, withGhost, {}, options, P::Controls, 0},
        {"BackOneRowLower", 6, {Action::Jump}, 0, withGhost, {}, ScreenState::Menu, P::Options, 6},
        {"DownStopsAtTheLowerBack", 6, {Action::Down}, 0, withGhost, {}, options, P::Options, 6},
        {"NoGhostRowWithoutABestRun", 5, {Action::Down}, 0, defaultView(), {}, options, P::Options, 5},
    };
}

// Each case starts from a fresh OptionsState with only its row set, so the page is the options
// page.
TEST(OptionsRules, EachRowChangesItsValueAndLeavesByBackOrEscape) {
    for (const PageCase& c : pageCases()) {
        SCOPED_TRACE(c.name);
        OptionsState state;
        state.row = c.row;
        // The frame's time is zero and its commands start empty; only the Escape count is filled
        // in from the case.
        FrameInput frame{tapping(c.taps), 0.0f, {}};
        frame.commands.escapes = c.escapes;
        const Outcome outcome = updateOptions(state, c.view, frame);
        EXPECT_EQ(changesOf(outcome), c.changes);
        EXPECT_EQ(outcome.next, c.next);
        EXPECT_EQ(state.page, c.page);
        EXPECT_EQ(state.row, c.rowAfter);
        EXPECT_FALSE(outcome.quit);
        // Every change and every way out is heard (the music's level in the
        // music itself).
        const bool music = !c.changes.empty() && c.changes[0].kind == Effect::Kind::SetMusicVolume;
        // A music change is exempt because its level is heard in the music itself. Cases that
        // change nothing and stay on the same page and screen are not required to make a sound.
        if (!music && (!c.changes.empty() || c.next != ScreenState::Options || c.page != OptionsState::Page::Options)) {
            EXPECT_FALSE(soundsOf(outcome).empty());
        }
    }
}

// The order matters: the level is set first and the sound comes second, so it plays at 60 rather
// than the old 50.
TEST(OptionsRules, TheEffectsLevelIsHeardAsItMoves) {
    OptionsState state;
    // The Effects row's enum value is the row index 1 used in the case table.
    state.row = static_cast<int>(OptionsRow::Effects);
    FrameInput frame{tapping({Action::Right}), 0.0f, {}};
    const Outcome outcome = updateOptions(state, defaultView(), frame);
    ASSERT_EQ(outcome.effects.size(), 2u);
    EXPECT_EQ(outcome.effects[0], valued(Effect::Kind::SetEffectsVolume, 60));
    EXPECT_EQ(outcome.effects[1], Effect::play("data/jump.wav")) << "after the level changed, at the new level";
}

// A key's row waits for the next key pressed: a free one is bound, one bound
// to another action or kept for the game is refused with why, and Escape
// stops waiting. Meanwhile no tap does what it would.
TEST(OptionsRules, AKeysRowBindsTheNextFreeKeyAndRefusesTheOthers) {
    // pressed is the key code pressed this frame, and -1 means no key yet. stillWaiting and
    // message are the state expected after the second frame, where an empty message means nothing
    // was refused.
    struct Case {
        const char* name;
        int row;
        int pressed;
        int escapes;
        std::vector<Effect> changes;
        bool stillWaiting;
        std::string message;
    } cases[] = {
        {"AFreeKey", 0, kKeyQ, 0, {binding(Action::Left, kKeyQ)}, false, ""},
        {"ItsOwnOtherKey", 0, kKeyA, 0, {binding(Action::Left, kKeyA)}, false, ""},
        {"AnotherActionsKey", 1, kKeyA, 0, {}, true, "A IS ALREADY BOUND TO LEFT"},
        {"AnotherActionsMovableKey", 2, kKeyLeft, 0, {}, true, "LEFT IS ALREADY BOUND TO LEFT"},
        {"Mute", 3, kKeyM, 0, {}, true, "M IS KEPT FOR MUTE"},
        {"Fullscreen", 3, kKeyF11, 0, {}, true, "F11 IS KEPT FOR FULLSCREEN"},
        {"AKeyWithoutAName", 0, 999, 0, {}, true, "THAT KEY CANNOT BE BOUND"},
        {"NoKeyYet", 0, -1, 0, {}, true, ""},
        {"EscapeStopsWaiting", 0, kKeyEscape, 1, {afresh(Action::Back)}, false, ""},
    };
    // Each case is two frames. The first, a Jump on the row, starts the wait; the second gives the
    // key, Escape, or nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsState state;
        state.page = OptionsState::Page::Controls;
        state.row = c.row;
        // The first frame is built from the default view every time, so each case starts waiting
        // from the same bindings.
        FrameInput ask{tapping({Action::Jump}), 0.0f, {}};
        updateOptions(state, defaultView(), ask);
        ASSERT_TRUE(state.waitingForKey);

        // Jump, Left and Down are tapped alongside the key. If they acted, they would move the
        // row, start another wait or change the page, which the checks below rule out.
        FrameInput frame{tapping({Action::Jump, Action::Left, Action::Down}), 0.0f, {}};
        frame.commands.pressedKey = c.pressed;
        frame.commands.escapes = c.escapes;
        const Outcome outcome = updateOptions(state, defaultView(), frame);
        EXPECT_EQ(changesOf(outcome), c.changes);
        EXPECT_EQ(state.waitingForKey, c.stillWaiting);
        EXPECT_EQ(state.message, c.message);
        EXPECT_EQ(state.page, OptionsState::Page::Controls) << "waiting, Escape leaves nothing but the wait";
        EXPECT_EQ(state.row, c.row);
        EXPECT_EQ(outcome.next, ScreenState::Options);
        // With an Escape the taps are not checked, since leaving the wait is then the frame's
        // whole result.
        if (c.escapes == 0) {
            for (Action a : {Action::Jump, Action::Left, Action::Down}) {
                // updateOptions is expected to mark these taps taken in the frame it was given, so
                // nothing after it acts on them.
                EXPECT_TRUE(frame.input.taken[InputSnapshot::index(a)]) << "the key's own tap does nothing";
            }
        }
    }
}

TEST(OptionsRules, TheControlsPageResetsAndIsLeftByEscapeWhateverIsBound) {
    // Back moved to P: Escape is no action, and still leaves the page.
    OptionsView view = defaultView();
    // Back's entry moves from Escape to P, and the last entry becomes P for Back as well. Escape
    // is now in no entry, so leaving must come from the escapes count and not from a bound action.
    view.keys[3].first = 'P';
    view.keys[view.keys.size() - 1] = {'P', Action::Back};

    OptionsState state;
    state.page = OptionsState::Page::Controls;
    // The Controls page's Reset row, reached by its enum value.
    state.row = static_cast<int>(ControlsRow::Reset);
    FrameInput reset{tapping({Action::Jump}), 0.0f, {}};
    Outcome outcome = updateOptions(state, view, reset);
    // Reset emits exactly one ResetKeys effect and puts up a message saying so.
    EXPECT_EQ(changesOf(outcome), std::vector<Effect>{{Effect::Kind::ResetKeys}});
    EXPECT_FALSE(state.message.empty());

    // An empty snapshot with one Escape, so nothing but Escape acts in this frame.
    FrameInput escape{InputSnapshot{}, 0.0f, {}};
    escape.commands.escapes = 1;
    outcome = updateOptions(state, view, escape);
    EXPECT_EQ(state.page, OptionsState::Page::Options);
    // Leaving the Controls page lands the cursor on the Controls row of the options page and
    // clears the page's message.
    EXPECT_EQ(state.row, static_cast<int>(OptionsRow::Controls)) << "back on the row that opened the page";
    EXPECT_TRUE(state.message.empty());
    EXPECT_EQ(outcome.next, ScreenState::Options);
    // The StartAfresh for Back stops the Escape key's own Back tap from acting again when the key
    // comes up.
    EXPECT_EQ(changesOf(outcome), std::vector<Effect>{afresh(Action::Back)}) << "Escape's Back tap leaves no more";

    // And from the options page, to the menu.
    outcome = updateOptions(state, view, escape);
    // The same state carries over, so a second Escape from the options page now leaves for the
    // menu.
    EXPECT_EQ(outcome.next, ScreenState::Menu);
}

}  // namespace
