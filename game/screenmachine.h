#pragma once
// The four screens and which one is on. Each frame exactly one screen takes
// the frame's input and gives back its outcome; the outcome is carried out
// here, the one place where the screens' wishes become sounds, saves and
// log changes; then the same screen draws.

#include <memory>

#include "sim/recording.h"

#include "game/picture.h"
#include "game/screen.h"
#include "game/screenrules.h"
#include "orvo3d/service.h"
#include "orvo3d/staticmodel.h"

class BestScore;
class Font;
class Game;
class GameOver;
class Input;
class Menu;
class Options;
class PlateRenderer;
class PlayerOptions;
class Sound;

// What the screens' outcomes are carried out with; the application owns
// them and hands them down.
struct ScreenServices {
    Lazy<Sound>& sound;
    BestScore& best;
    Input& input;
    PlayerOptions& options;
};

// The frame's input as the screen in `state` takes it: the key table's
// snapshot, its taps first aged when the frame steps a run.
FrameInput collectFrame(Input& input, ScreenState state, float dt, FrameCommands commands = {});

class ScreenMachine {
public:
    // Builds the Menu, the GameOver and the Options, and then the Game (see
    // Game for the rest). Throws as they do.
    ScreenMachine(ScreenServices services, PlateRenderer& plates, Font& font, StaticModelPreloads* models = nullptr);
    // Builds the menus alone, all the title menu's first frame needs; the
    // Game follows with buildGame before the first frame that may start a
    // run. Throws as they do.
    ScreenMachine(ScreenServices services, Font& font);
    ~ScreenMachine();
    ScreenMachine(const ScreenMachine&) = delete;
    ScreenMachine& operator=(const ScreenMachine&) = delete;

    // One frame (its input from collectFrame): the screen that is on updates
    // and the taps it took are dropped from the key table; its outcome is
    // carried out (effects in order, a new run, the hand-over to the
    // game-over screen) and the next screen chosen; then the screen that
    // updated draws into `target` (the frame in which a run ends is still
    // the game's). Returns the outcome, which says whether to quit.
    Outcome frame(FrameInput& frame, const RenderTarget& target);

    // A run in progress pauses, exactly as the pause action does, when the
    // window has lost the focus or been iconified since the last frame; the
    // menu and the game-over screen let the loss pass.
    void interrupt();

    // Builds the Game: the road's looks, the ship, the shadow map. Throws as
    // Game does.
    void buildGame(PlateRenderer& plates, StaticModelPreloads* models = nullptr);

    // Whether the next frame draws a multisampled picture of the target's
    // size: every screen does, but a run at a lower picture level, which
    // scales its scene over the target and needs no samples there.
    bool multisampledFrame() const;

    // The frame just drawn took `seconds` of work, from its start to its
    // swap: the picture level of the frames to come is judged by it (only
    // frames of play, not paused, count).
    void frameDone(double seconds);

    // Shows `run` (the command line's) at once, as WATCH shows the best run;
    // any key then leads to the title menu.
    void watch(std::shared_ptr<const Recording> run);

    // The best run's recording: read at start when it re-runs to the best
    // score, replaced by every run that beats it; none without one.
    std::shared_ptr<const Recording> bestRun;
    // bestRun while it is the run of the best score shown (a save that
    // failed takes the best back); what the ghost, WATCH and the options use.
    std::shared_ptr<const Recording> usableBestRun() const;

    ScreenState state = ScreenState::Menu;
    // The picture level a run draws, the player's choice and Auto's
    // judgement; the menus and the game-over screen draw in full.
    PictureController picture;
    std::unique_ptr<Game> game;
    std::unique_ptr<Menu> menu;
    std::unique_ptr<GameOver> gameOver;
    std::unique_ptr<Options> options;

private:
    void carryOut(const Outcome& outcome, int keyDown);
    void render(ScreenState shown, const RenderTarget& target);
    // The options as the page shows them: the ghost's row with a best run.
    OptionsView optionsView() const;
    // A run that ended on a new best: its recording becomes the best run,
    // and its file goes to the best score's save with the score.
    std::int64_t offerScore(std::int64_t score);

    ScreenServices services;
    Font& font;
    // The last frame drawn was one of play, not paused.
    bool played = false;
};
