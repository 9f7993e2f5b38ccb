// The rules of the screens without a window: what the menu, the game-over
// screen, the pause and a run make of one frame's taps, and what a run's
// events ask of the application.
#include "logic/ship_fixture.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/screenrules.h"
#include "sim/recording.h"

namespace {

// Takes taps in this order, not in the order a case lists them, so every expected `taken` list
// must follow it. For example, the taps {Jump, Down} are reported as {Down, Jump}.
const Action kAllActions[] = {Action::Left, Action::Right,    Action::Up,      Action::Down,    Action::Jump,
                              Action::Back, Action::ClearLog, Action::PadBack, Action::PadStart};

// Sets only the tapped flags and leaves held and taken at their defaults. The order of the list is
// lost, so {Jump, Down} and {Down, Jump} give the same snapshot, and the screen looks at the taps
// in its own order.
InputSnapshot tapping(const std::vector<Action>& actions) {
    InputSnapshot input;
    for (Action a : actions) input.tapped[InputSnapshot::index(a)] = true;
    return input;
}

// The actions whose taps the screen took from the snapshot.
std::vector<Action> takenOf(const InputSnapshot& input) {
    // Reads the taken marks the screen left in the snapshot it was handed by reference, in
    // kAllActions order.
    std::vector<Action> taken;
    for (Action a : kAllActions) {
        if (input.taken[InputSnapshot::index(a)]) taken.push_back(a);
    }
    return taken;
}

// Keeps only the PlaySound effects, in the order the outcome holds them. ClearLog, OfferScore and
// StartAfresh effects are dropped here and checked separately where a test needs them.
std::vector<std::string> soundsOf(const Outcome& outcome) {
    std::vector<std::string> sounds;
    for (const Effect& e : outcome.effects) {
        if (e.kind == Effect::Kind::PlaySound) sounds.emplace_back(e.sound);
    }
    return sounds;
}

// Held as std::string so that expected sound lists compare equal to what soundsOf builds.
const std::string kMove = kMenuMoveSound;
const std::string kSelect = kSelectSound;

// One menu frame. The selection indices run 0 START, 1 OPTIONS, 2 EXIT, as the cases use them.
// next, quit, selectionAfter, sounds and taken are what updateMenu must leave.
struct MenuCase {
    const char* name;
    std::vector<Action> taps;
    int selectionBefore;
    ScreenState next;
    bool quit;
    int selectionAfter;
    std::vector<std::string> sounds;
    std::vector<Action> taken;  // taps the menu used or dropped; the rest stay pending
};

// gtest calls this to name a failing case, so a failure prints the case name instead of the
// struct's bytes.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

// Worked example: in DownThenJumpInOneFrameQuitsFromOptions the selection starts at 1. Down moves
// it to 2 and makes the move sound, then Jump confirms EXIT, which quits with no select sound.
// That leaves one sound and both taps taken. In BackBeforeAnyOtherTap, Back quits at once and only
// Back is taken, so Down, Jump and ClearLog stay pending.
const MenuCase kMenuCases[] = {
    {"BackBeforeAnyOtherTap", {Action::Down, Action::Jump, Action::ClearLog, Action::Back}, 0, ScreenState::Menu,
     true, 0, {}, {Action::Back}},
    {"DownMovesToOptions", {Action::Down}, 0, ScreenState::Menu, false, 1, {kMove}, {Action::Down}},
    {"DownMovesToExit", {Action::Down}, 1, ScreenState::Menu, false, 2, {kMove}, {Action::Down}},
    {"DownAtExitStaysWithASound", {Action::Down}, 2, ScreenState::Menu, false, 2, {kMove}, {Action::Down}},
    {"UpMovesToStart", {Action::Up}, 1, ScreenState::Menu, false, 0, {kMove}, {Action::Up}},
    {"UpAtStartStaysWithASound", {Action::Up}, 0, ScreenState::Menu, false, 0, {kMove}, {Action::Up}},
    {"DownAndUpCancelWithTwoSounds", {Action::Up, Action::Down}, 0, ScreenState::Menu, false, 0, {kMove, kMove},
     {Action::Up, Action::Down}},
    {"JumpOnStartStarts", {Action::Jump}, 0, ScreenState::Playing, false, 0, {kSelect}, {Action::Jump}},
    {"JumpOnOptionsOpensThem", {Action::Jump}, 1, ScreenState::Options, false, 1, {kSelect}, {Action::Jump}},
    {"JumpOnExitQuitsSilently", {Action::Jump}, 2, ScreenState::Menu, true, 2, {}, {Action::Jump}},
    {"DownThenJumpInOneFrameOpensTheOptions", {Action::Jump, Action::Down}, 0, ScreenState::Options, false, 1,
     {kMove, kSelect}, {Action::Down, Action::Jump}},
    {"DownThenJumpInOneFrameQuitsFromOptions", {Action::Jump, Action::Down}, 1, ScreenState::Menu, true, 2, {kMove},
     {Action::Down, Action::Jump}},
    {"NoTapStays", {}, 1, ScreenState::Menu, false, 1, {}, {}},
    {"PadBackNeverQuitsAndIsDropped", {Action::PadBack}, 0, ScreenState::Menu, false, 0, {}, {Action::PadBack}},
    {"PadStartNeverQuitsAndIsDropped", {Action::PadStart}, 1, ScreenState::Menu, false, 1, {}, {Action::PadStart}},
    {"SteeringIsNotLookedAt", {Action::Left, Action::Right}, 0, ScreenState::Menu, false, 0, {}, {}},
    {"F12ClearsTheLogAndStays", {Action::ClearLog}, 0, ScreenState::Menu, false, 0, {}, {Action::ClearLog}},
};

class MenuRules : public testing::TestWithParam<MenuCase> {};

// updateMenu changes both the selection and the snapshot's taken marks through references, so both
// are read back after the call.
TEST_P(MenuRules, SelectionOutcomeSoundsAndTakenTaps) {
    const MenuCase& c = GetParam();
    std::int32_t selection = c.selectionBefore;
    InputSnapshot input = tapping(c.taps);
    const Outcome outcome = updateMenu(selection, input);
    EXPECT_EQ(outcome.next, c.next);
    EXPECT_EQ(outcome.quit, c.quit);
    // Checked for every case, so a newRun flag on OPTIONS, EXIT or a plain move fails here.
    EXPECT_EQ(outcome.newRun, c.next == ScreenState::Playing) << "START, and only START, begins a run";
    EXPECT_EQ(selection, c.selectionAfter);
    EXPECT_EQ(soundsOf(outcome), c.sounds);
    EXPECT_EQ(takenOf(input), c.taken);
    // A ClearLog effect must appear exactly when the ClearLog tap is among the taken ones. That
    // holds even in BackBeforeAnyOtherTap, where the tap is present but not looked at.
    const bool clears = std::find(c.taken.begin(), c.taken.end(), Action::ClearLog) != c.taken.end();
    const bool cleared = std::any_of(outcome.effects.begin(), outcome.effects.end(),
                                     [](const Effect& e) { return e.kind == Effect::Kind::ClearLog; });
    EXPECT_EQ(cleared, clears);
}

// gtest needs each generated name to be unique and made only of letters, digits and underscores,
// so the case names above must stay that way.
INSTANTIATE_TEST_SUITE_P(Taps, MenuRules, testing::ValuesIn(kMenuCases),
                         [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// With a best run to watch, WATCH is the second entry and the others move
// down one; without, the entries are as they always were.
TEST(MenuRules, WatchIsAnEntryOnlyWithABestRun) {
    // With WATCH shown the entries are 0 START, 1 WATCH, 2 OPTIONS, 3 EXIT. Without it they are 0
    // START, 1 OPTIONS, 2 EXIT, so the same index means a different entry.
    struct Case {
        bool watchShown;
        int selection;
        ScreenState next;
        bool quit;
    };
    const Case cases[] = {
        {true, 0, ScreenState::Playing, false},  {true, 1, ScreenState::Watching, false},
        {true, 2, ScreenState::Options, false},  {true, 3, ScreenState::Menu, true},
        {false, 1, ScreenState::Options, false}, {false, 2, ScreenState::Menu, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selection) + (c.watchShown ? " with WATCH" : " without"));
        std::int32_t selection = c.selection;
        InputSnapshot input = tapping({Action::Jump});
        const Outcome outcome = updateMenu(selection, input, c.watchShown);
        EXPECT_EQ(outcome.next, c.next);
        EXPECT_EQ(outcome.quit, c.quit);
        // watch and newRun are each set only for their own entry, never both.
        EXPECT_EQ(outcome.watch, c.next == ScreenState::Watching);
        EXPECT_EQ(outcome.newRun, c.next == ScreenState::Playing);
    }
    // The selection is clamped at the last entry. From 2, the first Down moves it to 3 and the
    // second finds no entry below EXIT.
    std::int32_t selection = 2;
    InputSnapshot down = tapping({Action::Down, Action::Down});
    updateMenu(selection, down, true);
    EXPECT_EQ(selection, 3) << "down to EXIT, the fourth entry";
    // A selection of 3 with WATCH gone is past the last entry, 2. With no tap at all, updateMenu
    // still pulls it back onto the menu.
    selection = 3;
    InputSnapshot none;
    updateMenu(selection, none, false);
    EXPECT_EQ(selection, 2) << "the WATCH entry gone, the selection stays on the menu";
}

// Watching: any key leaves for the menu, and the keys still down make no
// tap there; with no key the run plays on.
TEST(WatchingRules, AnyKeyReturnsToTheMenu) {
    // With no tap and no key press, watching goes on and asks nothing of the application.
    FrameInput idle{InputSnapshot{}, kFrameDt, {}};
    EXPECT_EQ(updateWatching(idle).next, ScreenState::Watching);
    EXPECT_TRUE(updateWatching(idle).effects.empty());

    FrameInput key{InputSnapshot{}, kFrameDt, {}};
    // A raw key press counts as a way out even though no action is bound to it.
    key.commands.pressedKey = 65;  // A, bound to nothing
    FrameInput tap{tapping({Action::PadStart}), kFrameDt, {}};
    for (FrameInput* frame : {&key, &tap}) {
        const Outcome outcome = updateWatching(*frame);
        EXPECT_EQ(outcome.next, ScreenState::Menu);
        EXPECT_FALSE(outcome.quit);
        EXPECT_EQ(soundsOf(outcome), std::vector<std::string>{kSelect});
        // One StartAfresh per action, so that no key still down when watching ends can count as a
        // tap on the menu.
        long afresh = std::count_if(outcome.effects.begin(), outcome.effects.end(),
                                    [](const Effect& e) { return e.kind == Effect::Kind::StartAfresh; });
        EXPECT_EQ(afresh, kActionCount);
        // Every tapped flag is cleared, not only the one that left, so nothing carries over to the
        // menu's frame.
        EXPECT_EQ(frame->input.tapped, (std::array<bool, kActionCount>{})) << "every tap taken";
    }
}

// The selection starts on OPTIONS. Up moves it to START, ClearLog clears the log, and Jump starts
// the run. This is the order updateMenu looks at taps, whatever order the list gives them in.
TEST(MenuRules, EffectsKeepTheOrderTheTapsWereLookedAt) {
    // Down's sound, then the log cleared, then START's sound: the order the
    // application carries them out in.
    std::int32_t selection = 1;
    InputSnapshot input = tapping({Action::Jump, Action::ClearLog, Action::Up});
    const Outcome outcome = updateMenu(selection, input);
    const std::vector<Effect> expected = {Effect::play(kMenuMoveSound), {Effect::Kind::ClearLog},
                                          Effect::play(kSelectSound)};
    EXPECT_EQ(outcome.effects, expected);
    EXPECT_EQ(outcome.next, ScreenState::Playing);
}

// Back, PadBack, PadStart and Jump each leave for the menu with the select sound. Steering, Up,
// Down and ClearLog are neither taken nor acted on.
TEST(GameOverRules, EachWayOutPlaysTheSelectSoundAndAnythingElseStays) {
    struct Case {
        std::vector<Action> taps;
        bool leaves;
        std::vector<Action> taken;
    } cases[] = {
        {{Action::Back}, true, {Action::Back}},
        {{Action::PadBack}, true, {Action::PadBack}},
        {{Action::PadStart}, true, {Action::PadStart}},
        {{Action::Jump}, true, {Action::Jump}},
        // Jump is only looked at without a Back tap, so it stays pending.
        {{Action::Back, Action::Jump}, true, {Action::Back}},
        {{Action::Left, Action::Right, Action::Up, Action::Down, Action::ClearLog}, false, {}},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        // Names the case by its tap count and the enum value of its first tap, because Action has
        // no printer here.
        SCOPED_TRACE(testing::PrintToString(c.taps.size()) + " taps, first " +
                     (c.taps.empty() ? "none" : std::to_string(static_cast<int>(c.taps[0]))));
        InputSnapshot input = tapping(c.taps);
        const Outcome outcome = updateGameOver(input);
        EXPECT_EQ(outcome.next, c.leaves ? ScreenState::Menu : ScreenState::GameOver);
        EXPECT_FALSE(outcome.quit);
        EXPECT_EQ(soundsOf(outcome), c.leaves ? std::vector<std::string>{kSelect} : std::vector<std::string>{});
        EXPECT_EQ(takenOf(input), c.taken);
    }
}

// A run a little way in, on the road of every run.
class RunRules : public testing::Test {
protected:
    // Twenty idle frames put the run under way. The assert makes sure no test starts from a run
    // that already ended.
    void SetUp() override {
        for (int i = 0; i < 20; ++i) {
            InputSnapshot none;
            ASSERT_FALSE(runEnded(stepGame(kFrameDt, none, pause, ship, road)));
        }
    }

    // gtest builds a new fixture for each TEST_F. Inside one test, though, the loops below carry
    // the ship and road from one case to the next.
    Road road{kTrackSeed};
    Player ship{0};
    PauseState pause;
};

TEST_F(RunRules, BackPadBackAndPadStartPauseTheWorldStandsStillJumpAndPadStartResume) {
    struct Case {
        Action pause;
        Action resume;
        bool resumes;
    } cases[] = {
        {Action::Back, Action::Jump, true},        {Action::PadBack, Action::Jump, true},
        {Action::PadStart, Action::PadStart, true}, {Action::Back, Action::PadStart, true},
        {Action::Back, Action::PadBack, false},    {Action::PadStart, Action::Back, false},
        {Action::Back, Action::Left, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.pause)) + " then " + std::to_string(static_cast<int>(c.resume)));
        // Only the pause is reset for each case. The ship and road go on from the last case, which
        // is why `before` is taken again after each pausing step.
        pause = {};
        InputSnapshot pausing = tapping({c.pause});
        EXPECT_TRUE(stepGame(kFrameDt, pausing, pause, ship, road).empty()) << "the pausing step stands still";
        EXPECT_TRUE(pause.paused);
        EXPECT_EQ(takenOf(pausing), std::vector<Action>{c.pause});

        const Player before = ship;
        const std::uint32_t updates = road.updateCount;
        // Held keys that would steer and jump are given while paused, to show that a pause ignores
        // held input, not only taps.
        InputSnapshot held = holding({Action::Left, Action::Jump});
        EXPECT_TRUE(stepGame(kFrameDt, held, pause, ship, road).empty()) << "held keys do nothing while paused";
        EXPECT_EQ(ship.z, before.z);
        EXPECT_EQ(ship.x, before.x);
        EXPECT_EQ(ship.time, before.time);
        EXPECT_EQ(road.updateCount, updates);

        // The resuming step only clears the pause and reports Resumed. Neither the ship nor the
        // road's updateCount advances in it.
        InputSnapshot resume = tapping({c.resume});
        const Events events = stepGame(kFrameDt, resume, pause, ship, road);
        EXPECT_EQ(pause.paused, !c.resumes);
        EXPECT_EQ(events, c.resumes ? Events{{EventKind::Resumed}} : Events{});
        EXPECT_EQ(ship.z, before.z) << "the resuming step does not move the ship either";
        EXPECT_EQ(road.updateCount, updates);
        // Only the step after a resume runs the simulation again, and it advances the road by
        // exactly one update.
        if (c.resumes) {
            InputSnapshot none;
            stepGame(kFrameDt, none, pause, ship, road);
            EXPECT_GT(ship.z, before.z) << "the next step goes on";
            EXPECT_EQ(road.updateCount, updates + 1);
        }
    }
}

// The pause's menu: RESUME and MENU, moved between by Up and Down (clamped,
// each tap heard), confirmed by Jump; the pad's Start always resumes. MENU
// gives the run up: its score is offered as a run that ended, and the title
// menu takes over. A new pause starts on RESUME.
TEST_F(RunRules, ThePauseResumesOrGivesTheRunUpFromItsMenu) {
    // The pause menu has 0 RESUME and 1 MENU, with Up and Down clamped. Two Downs still give two
    // PauseMoved events and end on MENU, so Jump gives the run up. Up from RESUME is heard but
    // stays put, so Jump resumes.
    struct Case {
        std::vector<std::vector<Action>> steps;  // the taps of each step after the pausing one
        int moves;                               // PauseMoved events on the way
        bool givesUp;
    } cases[] = {
        {{{Action::Down}, {Action::Jump}}, 1, true},
        {{{Action::Down, Action::Jump}}, 1, true},  // moved and confirmed in one step
        {{{Action::Down}, {Action::Up}, {Action::Jump}}, 2, false},
        {{{Action::Down}, {Action::Down}, {Action::Jump}}, 2, true},
        {{{Action::Up}, {Action::Jump}}, 1, false},
        {{{Action::Down}, {Action::PadStart}}, 1, false},
        {{{Action::Jump}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps.size()) + " steps, " + std::to_string(c.moves) + " moves");
        // Starts with the selection on MENU to check that the pausing step resets it to RESUME
        // (0).
        pause = {false, 1};  // a pause left on MENU before: a new one starts on RESUME
        InputSnapshot pausing = tapping({Action::Back});
        ASSERT_TRUE(stepGame(kFrameDt, pausing, pause, ship, road).empty());
        ASSERT_EQ(pause.selection, 0);

        const Player before = ship;
        Events all;
        for (const std::vector<Action>& taps : c.steps) {
            InputSnapshot step = tapping(taps);
            const Events events = stepGame(kFrameDt, step, pause, ship, road);
            all.insert(all.end(), events.begin(), events.end());
            EXPECT_EQ(takenOf(step), taps) << "every tap the pause looks at is taken";
        }
        EXPECT_EQ(ship.z, before.z) << "nothing moves while the pause is up";
        // Only GaveUp carries a score, the ship's own, so the application can offer it. Resumed
        // carries none.
        const Event last = c.givesUp ? Event{EventKind::GaveUp, ship.score()} : Event{EventKind::Resumed};
        Events expected(static_cast<std::size_t>(c.moves), Event{EventKind::PauseMoved});
        expected.push_back(last);
        EXPECT_EQ(all, expected);
        EXPECT_EQ(pause.paused, c.givesUp);

        // Each PauseMoved becomes the move sound and the final event becomes the select sound.
        // Only GaveUp switches to the menu and offers the score.
        const Outcome outcome = answerEvents(all);
        std::vector<std::string> sounds(static_cast<std::size_t>(c.moves), kMove);
        sounds.push_back(kSelect);
        EXPECT_EQ(soundsOf(outcome), sounds);
        EXPECT_EQ(outcome.next, c.givesUp ? ScreenState::Menu : ScreenState::Playing);
        const bool offered = std::any_of(outcome.effects.begin(), outcome.effects.end(), [&](const Effect& e) {
            return e.kind == Effect::Kind::OfferScore && e.score == ship.score();
        });
        EXPECT_EQ(offered, c.givesUp);
        pause = {};
    }
}

TEST_F(RunRules, StepsOfARunAreTheSimulationsOwnSteps) {
    // The playing screen adds nothing to a step it does not pause: the same
    // inputs give the same ship as stepRun on a road of its own.
    Road other(kTrackSeed);
    Player copy(0);
    for (int i = 0; i < 20; ++i) {
        InputSnapshot none;
        stepRun(kFrameDt, none, copy, other);
    }
    for (int i = 0; i < 200; ++i) {
        // With i % 40 < 20, steps 0 to 19 steer left and 20 to 39 steer right, and so on, so both
        // directions are covered.
        InputSnapshot a = holding({i % 40 < 20 ? Action::Left : Action::Right});
        // A separate copy, since each step function may mark taps taken in the snapshot it is
        // given.
        InputSnapshot b = a;
        EXPECT_EQ(stepGame(kFrameDt, a, pause, ship, road), stepRun(kFrameDt, b, copy, other)) << "step " << i;
    }
    EXPECT_EQ(ship.z, copy.z);
    EXPECT_EQ(ship.x, copy.x);
}

// The recorder gets every step stepRun takes, with the input stepRun saw,
// and none of the pause's: re-run, the recording is the run.
TEST(RunRecording, TheRecorderGetsTheStepsOfTheRunAndNoneOfThePause) {
    // The road starts at update count 31, and the recorder is told that count so a re-run can
    // rebuild the same road.
    Road road(kTrackSeed, 31);
    Player ship(0);
    PauseState pause;
    Recorder recorder;
    recorder.start(kTrackSeed, road.updateCount);
    int stepped = 0;
    for (int i = 0; i < 300; ++i) {
        InputSnapshot input = holding({i % 50 < 25 ? Action::Left : Action::Right});
        if (i == 100) input.tapped[InputSnapshot::index(Action::Back)] = true;  // pauses
        if (i == 140) input.tapped[InputSnapshot::index(Action::Jump)] = true;  // RESUME
        const float dt = i % 7 == 3 ? kSlowDt : kFrameDt;
        // Decided before the step. The pausing tap (step 100), the paused steps and the resuming
        // step (140, still paused on entry) do not reach stepRun. If nothing else stops the run,
        // that leaves 300 - 41 = 259 recorded steps.
        const bool runs = !pause.paused && !input.tapped[InputSnapshot::index(Action::Back)];
        stepGame(dt, input, pause, ship, road, &recorder);
        stepped += runs;
    }
    ASSERT_EQ(recorder.recording().steps.size(), static_cast<std::size_t>(stepped));
    ASSERT_LT(stepped, 300);
    // Replays the recording until it runs out of steps. Matching floats show that the recorder
    // kept each dt and input stepRun saw, with the slow steps included.
    RecordedRun again(recorder.recording());
    while (again.step()) {
    }
    EXPECT_EQ(again.ship.z, ship.z);
    EXPECT_EQ(again.ship.x, ship.x);
    EXPECT_EQ(again.ship.time, ship.time);
}

// Landed has no sound, so six events give five sounds, in event order. Resumed shares the select
// sound, and Lost reuses the crash sound.
TEST(EventAnswers, EachEventPlaysItsSoundInOrderAndLandingIsSilent) {
    const Outcome outcome = answerEvents({{EventKind::Jumped},
                                          {EventKind::Landed},
                                          {EventKind::Crashed},
                                          {EventKind::FellOff},
                                          {EventKind::Resumed},
                                          {EventKind::Lost}});
    const std::vector<std::string> expected = {"data/jump.wav", "data/crash.wav", "data/falloff.wav", kSelect,
                                               "data/crash.wav"};
    EXPECT_EQ(soundsOf(outcome), expected);
    EXPECT_EQ(outcome.effects.size(), expected.size()) << "nothing but sounds before a run ends";
    EXPECT_EQ(outcome.next, ScreenState::Playing);
    // No events means no effects, not even a screen change.
    EXPECT_TRUE(answerEvents({}).effects.empty());
}

TEST(EventAnswers, TheEndOfARunOffersItsScoreThenGuardsTheGameOverScreen) {
    // A run's end makes three kinds of effect, in this order: the last event's sound, the offered
    // score, and a StartAfresh for each of the four actions that leave the game-over screen.
    const Outcome outcome = answerEvents({{EventKind::Lost}, {EventKind::RunEnded, 4321}});
    EXPECT_EQ(outcome.next, ScreenState::GameOver);
    EXPECT_FALSE(outcome.quit);
    const std::vector<Effect> expected = {
        Effect::play("data/crash.wav"),
        {Effect::Kind::OfferScore, nullptr, 4321},
        // A press that began during the run never leaves the game-over screen.
        {Effect::Kind::StartAfresh, nullptr, 0, Action::Back},
        {Effect::Kind::StartAfresh, nullptr, 0, Action::PadBack},
        {Effect::Kind::StartAfresh, nullptr, 0, Action::PadStart},
        {Effect::Kind::StartAfresh, nullptr, 0, Action::Jump},
    };
    EXPECT_EQ(outcome.effects, expected);
}

// A whole run through the rules: the playing screen hands over to the
// game-over screen in the step the run ends, with the score the ship has.
TEST(EventAnswers, ARunSteeringOffTheRoadEndsOnTheGameOverScreen) {
    Road road(kTrackSeed);
    Player ship(0);
    PauseState pause;
    Outcome outcome;
    int steps = 0;
    // steps is counted after each iteration, so it includes the step that ended the run. More than
    // 30 means the ship holds the road for a while before steering off it.
    for (; steps < 2000 && outcome.next != ScreenState::GameOver; ++steps) {
        InputSnapshot left = holding({Action::Left});
        outcome = answerEvents(stepGame(kFrameDt, left, pause, ship, road));
    }
    ASSERT_EQ(outcome.next, ScreenState::GameOver) << "the ship never left the road";
    EXPECT_GT(steps, 30);
    // The OfferScore comes from the ending step's own Outcome. Its score must equal what the ship
    // reports after that step.
    const auto offer = std::find_if(outcome.effects.begin(), outcome.effects.end(),
                                    [](const Effect& e) { return e.kind == Effect::Kind::OfferScore; });
    ASSERT_NE(offer, outcome.effects.end());
    EXPECT_EQ(offer->score, ship.score());
}

}  // namespace
