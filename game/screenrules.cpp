/*
 * Turns each screen's taps into an Outcome: the next ScreenState, whether to quit or start or
 * watch a run, and a list of Effects (sounds, score offers, option changes, key bindings) that
 * ScreenMachine carries out in order. Every rule takes the taps it reads from the InputSnapshot,
 * so that ScreenMachine can drop them from the key table and a tap acts on one screen only.
 * stepGame and answerEvents split a run's frame in two: the first steps the pause or the run and
 * returns Events, the second maps those Events to sounds, score offers and the next screen. The
 * options rules read an OptionsView and never change options themselves; every change leaves as an
 * Effect.
 */
#include "game/screenrules.h"

#include <algorithm>

#include "game/keynames.h"
#include "sim/recording.h"
#include "sim/road.h"

namespace {

// The actions that would leave the game-over screen; a run's end starts each of them afresh.
constexpr Action kGameOverLeaves[] = {Action::Back, Action::PadBack, Action::PadStart, Action::Jump};

// ScreenMachine hands this to Input::startAfresh for action `a`; per the comments on its uses, it
// keeps a key already down from tapping on the next screen.
Effect startAfresh(Action a) { return {Effect::Kind::StartAfresh, nullptr, 0, a}; }

}  // namespace

int menuEntryCount(bool watchShown) { return watchShown ? 4 : 3; }

// Without WATCH the menu shows one fewer row, and the entry at index 1 is skipped: selection 1
// gives entry 2 and selection 2 gives entry 3.
MenuEntry menuEntryAt(std::int32_t selection, bool watchShown) {
    if (!watchShown && selection >= 1) return static_cast<MenuEntry>(selection + 1);
    return static_cast<MenuEntry>(selection);
}

// Back quits at once, before any other tap is read. PadBack and PadStart are taken only so that
// they do nothing here.
Outcome updateMenu(std::int32_t& selection, InputSnapshot& input, bool watchShown) {
    Outcome outcome;
    outcome.next = ScreenState::Menu;
    if (input.takeTap(Action::Back)) {
        outcome.quit = true;
        return outcome;
    }
    input.takeTap(Action::PadBack);
    input.takeTap(Action::PadStart);
    // Down and Up in the same frame cancel out but still play two sounds.
    if (input.takeTap(Action::Down)) {
        outcome.effects.push_back(Effect::play(kMenuMoveSound));
        ++selection;
    }
    if (input.takeTap(Action::Up)) {
        outcome.effects.push_back(Effect::play(kMenuMoveSound));
        --selection;
    }
    if (input.takeTap(Action::ClearLog)) outcome.effects.push_back({Effect::Kind::ClearLog});
    // The clamp comes after the moves, so selection stays in range; it also pulls selection back
    // when WATCH has just disappeared (4 rows become 3).
    selection = std::clamp(selection, 0, menuEntryCount(watchShown) - 1);
    if (input.takeTap(Action::Jump)) {
        switch (menuEntryAt(selection, watchShown)) {
            case MenuEntry::Start:
                outcome.effects.push_back(Effect::play(kSelectSound));
                outcome.next = ScreenState::Playing;
                outcome.newRun = true;
                break;
            case MenuEntry::Watch:
                outcome.effects.push_back(Effect::play(kSelectSound));
                outcome.next = ScreenState::Watching;
                outcome.watch = true;
                break;
            case MenuEntry::Options:
                outcome.effects.push_back(Effect::play(kSelectSound));
                outcome.next = ScreenState::Options;
                break;
            case MenuEntry::Exit: outcome.quit = true; break;
        }
    }
    return outcome;
}

Outcome updateWatching(FrameInput& frame) {
    Outcome outcome;
    outcome.next = ScreenState::Watching;
    bool tapped = false;
    // takeTap comes before `||`, so every action's tap is taken even after one is found.
    for (int a = 0; a < kActionCount; ++a) tapped = frame.input.takeTap(static_cast<Action>(a)) || tapped;
    // A raw key press also counts, so a key that is bound to no action still leaves.
    if (frame.commands.pressedKey < 0 && !tapped) return outcome;
    outcome.effects.push_back(Effect::play(kSelectSound));
    // The key that left must not act on the menu when it comes up.
    for (int a = 0; a < kActionCount; ++a) outcome.effects.push_back(startAfresh(static_cast<Action>(a)));
    outcome.next = ScreenState::Menu;
    return outcome;
}

// Any of the four leave taps returns to the menu with the select sound; the other taps stay in the
// snapshot.
Outcome updateGameOver(InputSnapshot& input) {
    Outcome outcome;
    outcome.next = ScreenState::GameOver;
    // Jump is only looked at without a Back tap, so it may stay pending.
    if (input.takeTap(Action::Back) || input.takeTap(Action::PadBack) || input.takeTap(Action::PadStart) ||
        input.takeTap(Action::Jump)) {
        outcome.effects.push_back(Effect::play(kSelectSound));
        outcome.next = ScreenState::Menu;
    }
    return outcome;
}

// Two rows, clamped to 0..1: 0 resumes and 1 gives up. Both Jump and PadStart are taken before the
// choice, so neither stays pending. PadStart resumes from either row.
PauseChoice updatePause(PauseState& pause, InputSnapshot& input, Events& events) {
    if (input.takeTap(Action::Down)) {
        events.push_back({EventKind::PauseMoved});
        ++pause.selection;
    }
    if (input.takeTap(Action::Up)) {
        events.push_back({EventKind::PauseMoved});
        --pause.selection;
    }
    if (pause.selection < 0) pause.selection = 0;
    if (pause.selection > 1) pause.selection = 1;
    const bool jump = input.takeTap(Action::Jump);
    const bool start = input.takeTap(Action::PadStart);
    if (start || (jump && pause.selection == 0)) return PauseChoice::Resume;
    if (jump) return PauseChoice::GiveUp;
    return PauseChoice::Stay;
}

// Back and PadBack pause a running run and keep a paused one paused; both are taken before
// updatePause sees the snapshot.
Events stepGame(float dt, InputSnapshot& input, PauseState& pause, Player& player, Road& road,
                Recorder* recorder) {
    // Start pauses a run, and resumes a paused one through the pause's
    // rule, so it is not taken here while paused.
    if (input.takeTap(Action::Back) || input.takeTap(Action::PadBack) ||
        (!pause.paused && input.takeTap(Action::PadStart))) {
        // Only a newly paused run starts on RESUME; a Back tap while paused keeps the row.
        if (!pause.paused) pause.selection = 0;
        pause.paused = true;
    }
    if (pause.paused) {
        Events events;
        switch (updatePause(pause, input, events)) {
            case PauseChoice::Stay: break;
            case PauseChoice::Resume:
                pause.paused = false;
                events.push_back({EventKind::Resumed});
                break;
            // GaveUp leaves pause.paused set; answerEvents sends the player to the menu.
            case PauseChoice::GiveUp:
                events.push_back({EventKind::GaveUp, player.score()});
                break;
        }
        return events;
    }
    // Only frames that step the run are recorded, and each is recorded before stepRun sees the
    // same dt and input.
    if (recorder != nullptr) recorder->record(dt, input);
    return stepRun(dt, input, player, road);
}

// Starts from Playing; only GaveUp or an ended run (runEnded) changes the next screen.
Outcome answerEvents(const Events& events) {
    Outcome outcome;
    outcome.next = ScreenState::Playing;
    for (const Event& event : events) {
        switch (event.kind) {
            case EventKind::Jumped: outcome.effects.push_back(Effect::play("data/jump.wav")); break;
            case EventKind::Crashed:
            case EventKind::Lost: outcome.effects.push_back(Effect::play("data/crash.wav")); break;
            case EventKind::FellOff: outcome.effects.push_back(Effect::play("data/falloff.wav")); break;
            case EventKind::Resumed: outcome.effects.push_back(Effect::play(kSelectSound)); break;
            case EventKind::PauseMoved: outcome.effects.push_back(Effect::play(kMenuMoveSound)); break;
            case EventKind::GaveUp:
                outcome.effects.push_back(Effect::play(kSelectSound));
                // The score travels in the event; ScreenMachine's offerScore saves it, with the
                // run's recording when it is a new best.
                outcome.effects.push_back({Effect::Kind::OfferScore, nullptr, event.score});
                outcome.next = ScreenState::Menu;
                break;
            case EventKind::RunEnded:
                outcome.effects.push_back({Effect::Kind::OfferScore, nullptr, event.score});
                break;
            case EventKind::Landed: break;
        }
    }
    if (runEnded(events)) {
        // A jump held or tapped at the end of a run is the player's last try
        // to stay on the road, not a wish to skip the score.
        for (Action a : kGameOverLeaves) outcome.effects.push_back(startAfresh(a));
        outcome.next = ScreenState::GameOver;
    }
    return outcome;
}

// M, F11 and F12 cannot be bound: takeKey refuses them as mute, fullscreen and clear log.
bool reservedKey(int key) { return key == kKeyM || key == kKeyF11 || key == kKeyF12; }

int optionsRowCount(const OptionsView& view) { return kOptionsRows + (view.ghostShown ? 1 : 0); }

// The ghost's row, when shown, sits right after Picture, and every row after it moves down one
// place. With Picture at p, place p+1 gives Ghost and place p+2 gives row p+1.
OptionsRow optionsRowAt(int place, const OptionsView& view) {
    constexpr int kGhostPlace = static_cast<int>(OptionsRow::Picture) + 1;
    if (!view.ghostShown || place < kGhostPlace) return static_cast<OptionsRow>(place);
    if (place == kGhostPlace) return OptionsRow::Ghost;
    return static_cast<OptionsRow>(place - 1);
}

// Returns 0 when the row is not shown, for example Ghost when there is no best run.
int optionsPlaceOf(OptionsRow row, const OptionsView& view) {
    for (int place = 0; place < optionsRowCount(view); ++place) {
        if (optionsRowAt(place, view) == row) return place;
    }
    return 0;
}

namespace {

// Indexed by an Action's integer value, so its order must follow the Action enum.
constexpr const char* kActionNames[] = {"LEFT", "RIGHT", "UP", "DOWN", "JUMP", "PAUSE", "CLEAR LOG", "PAD B", "PAD START"};
// Indexed by the controls page's row: the Pause row rebinds Action::Back.
constexpr Action kMovableActions[] = {Action::Left, Action::Right, Action::Jump, Action::Back};

Effect valued(Effect::Kind kind, int value) {
    Effect effect{kind};
    effect.value = value;
    return effect;
}

// The options page's rows: Left and Right change a value, Jump acts.
void updateOptionsPage(OptionsState& state, const OptionsView& view, InputSnapshot& input, Outcome& outcome) {
    const OptionsRow row = optionsRowAt(state.row, view);
    const bool left = input.takeTap(Action::Left);
    const bool right = input.takeTap(Action::Right);
    // Left and Right together give a step of 0.
    const int step = (right ? 1 : 0) - (left ? 1 : 0);
    const bool jump = input.takeTap(Action::Jump);
    switch (row) {
        case OptionsRow::Music:
        case OptionsRow::Effects: {
            const int now = row == OptionsRow::Music ? view.musicVolume : view.effectsVolume;
            // Steps of 10 within 0..100: 95 with Right gives 100, and 100 with Right gives 100
            // again, so no effect is sent.
            const int next = std::clamp(now + 10 * step, 0, 100);
            if (next == now) break;
            outcome.effects.push_back(
                valued(row == OptionsRow::Music ? Effect::Kind::SetMusicVolume : Effect::Kind::SetEffectsVolume, next));
            // The effects' level is heard as it moves; the music is heard as it is.
            if (row == OptionsRow::Effects) outcome.effects.push_back(Effect::play("data/jump.wav"));
            break;
        }
        case OptionsRow::Display:
            if (left || right || jump) {
                outcome.effects.push_back(Effect::play(kMenuMoveSound));
                outcome.effects.push_back({Effect::Kind::ToggleDisplay});
            }
            break;
        case OptionsRow::Picture: {
            // The choice stops at either end, with no wrap-around; index 0 is Auto.
            const int next = std::clamp(view.picture + step, 0, kPictureChoiceCount - 1);
            if (next == view.picture) break;
            outcome.effects.push_back(Effect::play(kMenuMoveSound));
            outcome.effects.push_back(valued(Effect::Kind::SetPicture, next));
            break;
        }
        case OptionsRow::Ghost:
            if (left || right || jump) {
                outcome.effects.push_back(Effect::play(kMenuMoveSound));
                outcome.effects.push_back(valued(Effect::Kind::SetGhost, view.ghost ? 0 : 1));
            }
            break;
        case OptionsRow::Controls:
            if (jump) {
                outcome.effects.push_back(Effect::play(kSelectSound));
                // Opens the controls page on its first row, not waiting for a key.
                state = {OptionsState::Page::Controls, 0, false, ""};
            }
            break;
        case OptionsRow::Back:
            if (jump) {
                outcome.effects.push_back(Effect::play(kSelectSound));
                outcome.next = ScreenState::Menu;
            }
            break;
    }
}

// The action a key of the table stands for, if it is bound.
const std::pair<int, Action>* bindingOf(const OptionsView& view, int key) {
    for (const auto& binding : view.keys) {
        if (binding.first == key) return &binding;
    }
    return nullptr;
}

// The key pressed while one was waited for: bound, or refused with why.
void takeKey(OptionsState& state, const OptionsView& view, int key, Outcome& outcome) {
    // The checks go in order: a reserved key, then a key with no name, then a key bound to another
    // action. Pressing the key the action already has is accepted.
    const Action action = kMovableActions[state.row];
    const std::string name = shownKeyName(key);
    const std::pair<int, Action>* bound = bindingOf(view, key);
    if (reservedKey(key)) {
        state.message = name + " IS KEPT FOR " + (key == kKeyM ? "MUTE" : key == kKeyF11 ? "FULLSCREEN" : "CLEAR LOG");
    } else if (keyName(key) == nullptr) {
        state.message = "THAT KEY CANNOT BE BOUND";
    } else if (bound != nullptr && bound->second != action) {
        state.message = name + " IS ALREADY BOUND TO " + kActionNames[static_cast<int>(bound->second)];
    } else {
        state.message.clear();
        state.waitingForKey = false;
        outcome.effects.push_back(Effect::play(kSelectSound));
        // BindKey carries both the action and the key; PlayerOptions carries it out.
        Effect bind{Effect::Kind::BindKey};
        bind.action = action;
        bind.value = key;
        outcome.effects.push_back(bind);
        return;
    }
    // Refused: the page waits on for another key.
    outcome.effects.push_back(Effect::play(kMenuMoveSound));
}

}  // namespace

// Escape is checked before everything else, then a pending key wait, then Back.
Outcome updateOptions(OptionsState& state, const OptionsView& view, FrameInput& frame) {
    Outcome outcome;
    outcome.next = ScreenState::Options;
    InputSnapshot& input = frame.input;
    const bool controls = state.page == OptionsState::Page::Controls;
    // Escape leaves whatever it is bound to; a Back tap it made is its own.
    if (frame.commands.escapes > 0) {
        // Escape's own Back tap (now, or on its release) must not leave the
        // next page too, nor quit from the menu.
        input.takeTap(Action::Back);
        outcome.effects.push_back(startAfresh(Action::Back));
        // Escape first cancels a pending key wait, then leaves the controls page for its own row
        // on the options page, then leaves the options.
        if (state.waitingForKey) {
            state.waitingForKey = false;
            state.message.clear();
        } else if (controls) {
            state = {OptionsState::Page::Options, optionsPlaceOf(OptionsRow::Controls, view), false, ""};
        } else {
            outcome.next = ScreenState::Menu;
        }
        outcome.effects.push_back(Effect::play(kSelectSound));
        return outcome;
    }
    if (state.waitingForKey) {
        // The key pressed is the answer, not an action: every tap is dropped.
        for (int a = 0; a < kActionCount; ++a) input.takeTap(static_cast<Action>(a));
        // A press with no key (pressedKey below 0) leaves the page waiting.
        if (frame.commands.pressedKey >= 0) takeKey(state, view, frame.commands.pressedKey, outcome);
        return outcome;
    }
    if (input.takeTap(Action::Back) || input.takeTap(Action::PadBack)) {
        outcome.effects.push_back(Effect::play(kSelectSound));
        if (controls) {
            state = {OptionsState::Page::Options, optionsPlaceOf(OptionsRow::Controls, view), false, ""};
        } else {
            outcome.next = ScreenState::Menu;
        }
        return outcome;
    }
    input.takeTap(Action::PadStart);
    if (input.takeTap(Action::Down)) {
        outcome.effects.push_back(Effect::play(kMenuMoveSound));
        ++state.row;
    }
    if (input.takeTap(Action::Up)) {
        outcome.effects.push_back(Effect::play(kMenuMoveSound));
        --state.row;
    }
    // The clamp uses the row count of the page that is shown, after Down and Up.
    state.row = std::clamp(state.row, 0, (controls ? kOptionsRows : optionsRowCount(view)) - 1);
    if (!controls) {
        updateOptionsPage(state, view, input, outcome);
        return outcome;
    }
    // Left and Right mean nothing on the controls page, so their taps are taken and dropped.
    input.takeTap(Action::Left);
    input.takeTap(Action::Right);
    if (!input.takeTap(Action::Jump)) return outcome;
    switch (static_cast<ControlsRow>(state.row)) {
        case ControlsRow::Left:
        case ControlsRow::Right:
        case ControlsRow::Jump:
        case ControlsRow::Pause:
            outcome.effects.push_back(Effect::play(kSelectSound));
            // The next frame's pressed key is the answer, handled by takeKey.
            state.waitingForKey = true;
            state.message.clear();
            break;
        case ControlsRow::Reset:
            outcome.effects.push_back(Effect::play(kSelectSound));
            outcome.effects.push_back({Effect::Kind::ResetKeys});
            // The message tells the player the reset happened; the reset itself is the ResetKeys
            // effect.
            state.message = "THE GAME'S OWN KEYS ARE BACK";
            break;
        case ControlsRow::Back:
            outcome.effects.push_back(Effect::play(kSelectSound));
            state = {OptionsState::Page::Options, optionsPlaceOf(OptionsRow::Controls, view), false, ""};
            break;
    }
    return outcome;
}
