#pragma once
// The rules of the screens, apart from their drawing: what each screen makes
// of one frame's input, given back as an outcome (the next screen and what
// the application is to do, in order). Plain C++ on the simulation: no GL,
// GLFW, sound or file, so the rules are tested on their own.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sim/input.h"
#include "sim/player.h"

class Recorder;
class Road;

enum class ScreenState : int { Menu = 0, GameOver = 1, Playing = 2, Options = 3, Watching = 4 };

// What the player asked of the frame loop between two frames that is no
// action of the key table.
struct FrameCommands {
    // F11 and Alt+Enter presses: each one switches between the window and
    // fullscreen.
    int displayToggles = 0;
    // M presses: each one mutes or unmutes.
    int muteToggles = 0;
    // The window was asked to close.
    bool quit = false;
    // Escape presses, whatever Escape is bound to, and the first key pressed
    // (a GLFW key code, -1 for none): for the options page.
    int escapes = 0;
    int pressedKey = -1;
    // The pressed key came up again before the frame.
    bool pressedKeyUp = false;
};

// One frame as the screens see it: the key table's snapshot (the screen
// takes its taps from it), the step's time and the frame's commands.
struct FrameInput {
    InputSnapshot input;
    float dt = 0.0f;
    FrameCommands commands;
};

// One thing a screen asks the application to do.
struct Effect {
    enum class Kind : int {
        PlaySound,    // the effect at `sound`
        ClearLog,     // empty message.log (F12 on the menu)
        OfferScore,   // the run's `score` to the best score
        StartAfresh,  // `action`: a key still down makes no tap on release
        // The options, each with its `value`:
        SetMusicVolume,    // per cent
        SetEffectsVolume,  // per cent
        ToggleDisplay,     // between the window and fullscreen
        SetPicture,        // an index of kPictureChoices
        BindKey,           // `action` (Left, Right, Jump or Back) to the key `value`
        ResetKeys,         // every movable key back to the game's own
        SetGhost,          // the best run's ghost on (`value` 1) or off (0)
    };
    Kind kind;
    const char* sound = nullptr;
    std::int64_t score = 0;
    Action action = Action::Left;
    int value = 0;

    static Effect play(const char* path) { return {Kind::PlaySound, path}; }
    // Sounds are alike by their names, wherever the text of the name lives.
    bool operator==(const Effect& other) const {
        const bool sameSound = sound == other.sound ||
                               (sound != nullptr && other.sound != nullptr && std::strcmp(sound, other.sound) == 0);
        return kind == other.kind && sameSound && score == other.score && action == other.action &&
               value == other.value;
    }
};

// A screen's answer to a frame: the screen of the next frame, what to do in
// the order asked, and whether the game is to end or a run to begin.
struct Outcome {
    ScreenState next = ScreenState::Menu;
    std::vector<Effect> effects;
    bool quit = false;
    bool newRun = false;
    // The best run is to be watched.
    bool watch = false;
};

// The sounds the screens play.
inline constexpr const char* kMenuMoveSound = "data/menu.wav";
inline constexpr const char* kSelectSound = "data/select.wav";

// The title menu's entries, top to bottom: WATCH only while there is a best
// run to watch.
enum class MenuEntry : int { Start, Watch, Options, Exit };
int menuEntryCount(bool watchShown);
MenuEntry menuEntryAt(std::int32_t selection, bool watchShown);

// The title menu. Back quits; Down and Up move the selection (START, WATCH
// when shown, OPTIONS, EXIT, clamped; the move sound plays for every tap,
// also when the clamp undoes it); F12 empties the log; Jump confirms: START
// begins a run, WATCH shows the best run, OPTIONS opens the options, EXIT
// quits. The pad's Back and Start never quit: their taps are taken and
// dropped, so none is left for the next run.
Outcome updateMenu(std::int32_t& selection, InputSnapshot& input, bool watchShown = false);

// Watching a recorded run: any key (or a tap of any action) returns to the
// menu with the select sound; the keys still down make no tap there.
Outcome updateWatching(FrameInput& frame);

// The game-over screen: any of Back, the pad's Back and Start, and Jump
// leaves for the menu with the select sound.
Outcome updateGameOver(InputSnapshot& input);

// The pause and its two entries: 0 RESUME, 1 MENU.
struct PauseState {
    bool paused = false;
    std::int32_t selection = 0;
};

// What the pause makes of a step.
enum class PauseChoice : int { Stay, Resume, GiveUp };

// The pause's menu: Down and Up move between RESUME and MENU (clamped; a
// PauseMoved event for every tap, also when the clamp undoes it); Jump
// confirms the entry selected; the pad's Start always resumes. Every tap it
// looks at is taken, so that none is left over to pause again.
PauseChoice updatePause(PauseState& pause, InputSnapshot& input, Events& events);

// One step of the playing screen: a Back, PadBack or PadStart tap pauses
// (with RESUME selected); a paused run stands still until it resumes (a
// Resumed event) or is given up (a GaveUp event with its score); otherwise
// the run takes a step (stepRun), which `recorder` (when given) records with
// the input stepRun sees.
Events stepGame(float dt, InputSnapshot& input, PauseState& pause, Player& player, Road& road,
                Recorder* recorder = nullptr);

// The playing screen's answer to a step's events: each event's sound in
// order; at the end of a run its score is offered as the best, and the
// game-over screen takes over with its guard: a Jump, Back or pad press that
// began during the run never leaves it. A run given up offers its score as
// a run that ended does, and the title menu takes over.
Outcome answerEvents(const Events& events);

// ---- Options ------------------------------------------------------------------

// The picture's choices, in the order Left and Right step through them.
inline constexpr const char* kPictureChoices[] = {"auto", "full", "1", "2", "3", "4"};
inline constexpr int kPictureChoiceCount = 6;

// What the options page shows: the application's current choices.
struct OptionsView {
    int musicVolume = 100;
    int effectsVolume = 100;
    bool fullscreen = false;
    bool muted = false;
    int picture = 0;  // an index of kPictureChoices
    // The ghost's row shows only once there is a best run to fly as one.
    bool ghostShown = false;
    bool ghost = true;
    // Every key of the key table and its action, the movable ones first in
    // BoundAction order (Left, Right, Jump, Back).
    std::vector<std::pair<int, Action>> keys;
};

// The page, its selected row, and a key being waited for.
struct OptionsState {
    enum class Page : int { Options = 0, Controls = 1 };
    Page page = Page::Options;
    int row = 0;
    bool waitingForKey = false;
    // On the controls page: what became of the last key pressed (refused,
    // or reset), for the screen to show; empty for nothing.
    std::string message;
};

// The rows of each page. GHOST is shown (after PICTURE) only with a best
// run; the rows below it then move down by one.
enum class OptionsRow : int { Music = 0, Effects = 1, Display = 2, Picture = 3, Controls = 4, Back = 5, Ghost = 6 };
enum class ControlsRow : int { Left = 0, Right = 1, Jump = 2, Pause = 3, Reset = 4, Back = 5 };
inline constexpr int kOptionsRows = 6;
// The options page's rows as shown: how many, which one is at a place of
// the page, and where a row is.
int optionsRowCount(const OptionsView& view);
OptionsRow optionsRowAt(int place, const OptionsView& view);
int optionsPlaceOf(OptionsRow row, const OptionsView& view);

// The keys no action may take: M mutes, F11 switches the display, F12
// clears the log.
bool reservedKey(int key);

// The options page. Down and Up move between the rows (clamped, the move
// sound for every tap); Left and Right change the row's value: the volumes
// by 10 % (the effects' change is heard as a jump), the display, the
// picture. Jump opens the controls page, switches the display, or leaves by
// BACK. On the controls page, Jump on a key's row waits for the next key:
// one already bound to another action, or reserved, is refused with a
// message; RESET binds the game's own keys. Back (and the pad's B) leaves a
// page, and Escape always does, whatever it is bound to: while a key is
// waited for, it only stops waiting. The options page leaves to the menu.
Outcome updateOptions(OptionsState& state, const OptionsView& view, FrameInput& frame);
