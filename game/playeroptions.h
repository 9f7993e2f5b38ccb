#pragma once
// The player's choices while the game runs: the volumes, the display, the
// picture and the keys. The options page's changes are applied here to the
// parts they change (the sound, the key table, the frame loop's display
// switch) and remembered in the settings.

#include <array>
#include <string>

#include "game/screenrules.h"
#include "platform/settings.h"

class Input;
class SettingsWriter;

class PlayerOptions {
public:
    // Takes the remembered settings: the volumes go to the sound, the keys
    // to the key table. A key name that names no key, a reserved one or one
    // bound twice gives the game's own keys, with one ERROR record.
    PlayerOptions(const Settings& start, Input& input, SettingsWriter& writer);
    PlayerOptions(const PlayerOptions&) = delete;
    PlayerOptions& operator=(const PlayerOptions&) = delete;

    // What the options page shows.
    OptionsView view() const;

    // Carries out an options effect (SetMusicVolume ... ResetKeys); other
    // effects are not the options'. `keyDown` is the key pressed this frame.
    void carryOut(const Effect& effect, int keyDown);

    // The display switches the options asked for, for the frame loop.
    int takeDisplayToggles();

    // Remembers the level Auto settled on, for the next start.
    void rememberPictureLevel(int level);

    // Set by the frame loop: whether the display is fullscreen now.
    bool fullscreen = false;

    int musicVolume = 100;
    int effectsVolume = 100;
    int picture = 0;  // an index of kPictureChoices
    int pictureLevel = 0;  // the level Auto settled on last
    bool ghost = true;     // the best run flies beside a run
    std::array<int, kBoundActions> keys{};

private:
    void bind(const std::array<int, kBoundActions>& bound, int keyDown);

    Input& input;
    SettingsWriter& writer;
    int displayToggles = 0;
};

// The keys named in the settings, or the game's own where a name is empty;
// all of them the game's own, with the reason, when any name is unknown,
// reserved or bound twice.
std::array<int, kBoundActions> keysFromNames(const std::array<std::string, kBoundActions>& names, std::string& problem);
