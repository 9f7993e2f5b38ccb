#pragma once
// The player's choices that outlive a run. On Linux a small text file a
// person can read and edit, $XDG_CONFIG_HOME/Orvo/Vimbrot/settings
// ($HOME/.config when XDG_CONFIG_HOME is unset or not absolute), of
// `key = value` lines; another platform keeps the same values its own way
// behind this interface.

#include <array>
#include <string>
#include <string_view>

// The keys the player can move to another key, in this order.
enum class BoundAction : int { Left = 0, Right = 1, Jump = 2, Pause = 3 };
constexpr int kBoundActions = 4;

struct Settings {
    bool fullscreen = false;
    bool mute = false;
    // Percent, 0 to 100 in steps of 10.
    int musicVolume = 100;
    int effectsVolume = 100;
    // "auto", "full", or a lower level "1" to "4".
    std::string picture = "auto";
    // The level Auto settled on last time: 0 (full) to 3.
    int pictureLevel = 0;
    // The name of the key each BoundAction is bound to ("LEFT", "A",
    // "SPACE", ...: upper-case letters, digits and '_', at most 16); empty
    // for the game's default key. Which names mean a key is the game's to
    // say; this layer only keeps them.
    std::array<std::string, kBoundActions> keys;
    // The best run flies beside a run as a ghost.
    bool ghost = true;
};

struct LoadedSettings {
    Settings settings;
    // Empty when the settings were read or there were none yet; otherwise
    // why the defaults stand in (worth one log record).
    std::string problem;
};

// The remembered settings, or the defaults for what cannot be read (on
// Linux a line that is not understood gives its key alone the default).
LoadedSettings loadSettings();

// The settings the player changes one at a time (M, F11, the options).
// In the file: fullscreen, mute, music, effects, picture, picture_level,
// key_left, key_right, key_jump, key_pause, ghost. In the registry:
// Fullscreen, Mute, Music, Effects, Picture, PictureLevel, KeyLeft, KeyRight,
// KeyJump, KeyPause, Ghost. A value that is garbled or out of range gives that setting its
// default (and counts as a line not understood).
enum class SettingKey {
    Fullscreen,
    Mute,
    MusicVolume,
    EffectsVolume,
    Picture,
    PictureLevel,
    KeyLeft,
    KeyRight,
    KeyJump,
    KeyPause,
    Ghost
};
constexpr int kSettingKeys = 11;

// The text a setting's value is kept as ("true", "70", "auto", "SPACE", ...).
std::string settingText(const Settings& settings, SettingKey key);

// Remembers one setting and leaves everything else as it is, also when
// another game changes its own setting at the same moment. On Linux the
// file is read and replaced under a lock beside it, and only the line of
// the key changes (one is added when there is none); every other line a
// person wrote stays as it was. A file that cannot be read is left as it is.
// Returns "" or why the setting could not be kept.
std::string changeSetting(SettingKey key, std::string_view value);
// A text such as "70" must not turn into a bool (a pointer's conversion
// would win over the string_view's), nor a bool into a text.
inline std::string changeSetting(SettingKey key, const char* value) {
    return changeSetting(key, std::string_view(value));
}
inline std::string changeSetting(SettingKey key, bool value) {
    return changeSetting(key, std::string_view(value ? "true" : "false"));
}

// The folder of the player's own files for the game (the settings file's
// folder on Linux; %APPDATA%\Orvo\Vimbrot on Windows); "" when no absolute
// folder is known. It may not exist yet.
std::string configFolder();
