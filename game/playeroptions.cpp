/*
 * Holds the player's option values, applies each change from the options page to the sound, the
 * key table or a count of display toggles, and hands every change to the settings writer as text.
 * The constructor reads the remembered settings once: it sets the sound levels, turns the key
 * names into key codes and binds them, falling back to the default keys with one logged error.
 * carryOut handles one effect at a time, and view rebuilds the page's data from the current values
 * and the input's key table. takeDisplayToggles gives the frame loop the count and zeroes it.
 */
#include "game/playeroptions.h"

#include <algorithm>
#include <iterator>

#include "game/input.h"
#include "game/keynames.h"
#include "game/settingswriter.h"
#include "orvo3d/log.h"
#include "orvo3d/sound.h"

namespace {

constexpr const char* kModule = "game/playeroptions";
// Indexed like keys, in BoundAction order; bind writes each key under the setting at the same
// index.
constexpr SettingKey kKeySettings[kBoundActions] = {SettingKey::KeyLeft, SettingKey::KeyRight, SettingKey::KeyJump,
                                                    SettingKey::KeyPause};

// A choice text that matches no entry of kPictureChoices, an empty one included, gives 0, the
// first choice.
int pictureIndex(const std::string& choice) {
    for (int i = 0; i < kPictureChoiceCount; ++i) {
        if (choice == kPictureChoices[i]) return i;
    }
    return 0;
}

}  // namespace

std::array<int, kBoundActions> keysFromNames(const std::array<std::string, kBoundActions>& names,
                                             std::string& problem) {
    const std::array<int, kBoundActions> defaults = defaultBoundKeys();
    std::array<int, kBoundActions> keys = defaults;
    // An empty name keeps that action's default key; for example, names {"", "X", "", ""} give the
    // defaults with only the second key replaced, if X is known and not reserved.
    for (int i = 0; i < kBoundActions; ++i) {
        if (names[i].empty()) continue;
        const int key = keyNamed(names[i]);
        if (key < 0 || reservedKey(key)) {
            problem = "the key " + names[i] + (key < 0 ? " is no key the game knows" : " is kept for the game");
            // One bad name discards every name, so remembered keys are never mixed with defaults.
            return defaults;
        }
        keys[i] = key;
    }
    // No key may stand for two actions, the fixed keys included.
    const std::vector<KeyBinding> table = keyTableWith(keys);
    // The whole table is checked, so a movable key equal to a fixed key is caught too; one key
    // listed twice for the same action is not a clash.
    for (std::size_t a = 0; a < table.size(); ++a) {
        for (std::size_t b = a + 1; b < table.size(); ++b) {
            if (table[a].key == table[b].key && table[a].action != table[b].action) {
                problem = "the key " + std::string(keyName(table[a].key)) + " is bound twice";
                return defaults;
            }
        }
    }
    return keys;
}

PlayerOptions::PlayerOptions(const Settings& start, Input& table, SettingsWriter& settingsWriter)
    : fullscreen(start.fullscreen),
      musicVolume(start.musicVolume),
      effectsVolume(start.effectsVolume),
      picture(pictureIndex(start.picture)),
      pictureLevel(start.pictureLevel),
      ghost(start.ghost),
      input(table),
      writer(settingsWriter) {
    // The volumes are applied before the keys are read, so a bad key setting leaves them as
    // remembered.
    Sound::setLevels(musicVolume, effectsVolume);
    std::string problem;
    keys = keysFromNames(start.keys, problem);
    if (!problem.empty()) {
        Logger::error(kModule, __LINE__, "The keys in the settings cannot be used (%s); the game's own keys are used",
                      problem.c_str());
    }
    // Bound even when the names failed, then with the defaults that keysFromNames returned.
    input.bindKeys(keys);
}

OptionsView PlayerOptions::view() const {
    OptionsView view;
    view.musicVolume = musicVolume;
    view.effectsVolume = effectsVolume;
    view.fullscreen = fullscreen;
    view.muted = Sound::isMuted();
    view.picture = picture;
    view.ghost = ghost;
    for (const KeyBinding& binding : input.keyTable) view.keys.emplace_back(binding.key, binding.action);
    // The movable ones first, in their order.
    std::array<std::pair<int, Action>, kBoundActions> movable;
    for (int i = 0; i < kBoundActions; ++i) movable[i] = {keys[i], actionOf(static_cast<BoundAction>(i))};
    // The movable keys go in front of the input's table, in BoundAction order.
    view.keys.insert(view.keys.begin(), movable.begin(), movable.end());
    return view;
}

void PlayerOptions::bind(const std::array<int, kBoundActions>& bound, int keyDown) {
    keys = bound;
    input.bindKeys(keys, keyDown);
    // Every bound key is written back by name, not only the changed one.
    for (int i = 0; i < kBoundActions; ++i) writer.change(kKeySettings[i], std::string(keyName(keys[i])));
}

void PlayerOptions::carryOut(const Effect& effect, int keyDown) {
    switch (effect.kind) {
        case Effect::Kind::SetMusicVolume:
            musicVolume = effect.value;
            Sound::setLevels(musicVolume, effectsVolume);
            writer.change(SettingKey::MusicVolume, std::to_string(musicVolume));
            break;
        case Effect::Kind::SetEffectsVolume:
            effectsVolume = effect.value;
            Sound::setLevels(musicVolume, effectsVolume);
            writer.change(SettingKey::EffectsVolume, std::to_string(effectsVolume));
            break;
        case Effect::Kind::ToggleDisplay: ++displayToggles; break;
        case Effect::Kind::SetPicture:
            // A value out of range is clamped, so 9 with three choices becomes 2; the choice's
            // text is stored, which pictureIndex reads back at the next start.
            picture = std::clamp(effect.value, 0, kPictureChoiceCount - 1);
            writer.change(SettingKey::Picture, std::string(kPictureChoices[picture]));
            break;
        case Effect::Kind::BindKey: {
            std::array<int, kBoundActions> bound = keys;
            for (int i = 0; i < kBoundActions; ++i) {
                // Only the bound action carrying the effect's action gets the new key; the others
                // keep theirs.
                if (actionOf(static_cast<BoundAction>(i)) == effect.action) bound[i] = effect.value;
            }
            bind(bound, keyDown);
            break;
        }
        case Effect::Kind::ResetKeys: bind(defaultBoundKeys(), keyDown); break;
        case Effect::Kind::SetGhost:
            // Any nonzero value turns the ghost on.
            ghost = effect.value != 0;
            writer.change(SettingKey::Ghost, std::string(ghost ? "true" : "false"));
            break;
        default: break;
    }
}

void PlayerOptions::rememberPictureLevel(int level) {
    pictureLevel = level;
    writer.change(SettingKey::PictureLevel, std::to_string(level));
}

int PlayerOptions::takeDisplayToggles() {
    const int toggles = displayToggles;
    // Zeroed on taking, so each toggle reaches the frame loop once; two toggles before one take
    // give 2.
    displayToggles = 0;
    return toggles;
}
