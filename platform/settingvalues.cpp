/*
 * Gives each setting its name in the settings file and in the registry, and checks and converts
 * the text of its value. valid decides whether a text is a value of a key, apply writes it into a
 * Settings and falls back to the default when it is not, and settingText writes a setting back as
 * the text apply reads. kNames and the bindings' range are both indexed by SettingKey's numeric
 * order, so that order and these tables must stay in step.
 */
#include "platform/settingvalues.h"

#include <cstddef>

namespace SettingValues {
namespace {

struct Names {
    const char* file;
    const char* registry;
};
// Indexed by the SettingKey's value, so its rows must follow the enum's order: row 5 is
// PictureLevel's, "picture_level" and "PictureLevel".
constexpr Names kNames[kSettingKeys] = {
    {"fullscreen", "Fullscreen"}, {"mute", "Mute"},          {"music", "Music"},
    {"effects", "Effects"},       {"picture", "Picture"},    {"picture_level", "PictureLevel"},
    {"key_left", "KeyLeft"},      {"key_right", "KeyRight"}, {"key_jump", "KeyJump"},
    {"key_pause", "KeyPause"},    {"ghost", "Ghost"}};

// The longest name keyName accepts; notAValue's message states the same 16, so the two change
// together.
constexpr std::size_t kMaxKeyName = 16;

std::size_t indexOf(SettingKey key) { return static_cast<std::size_t>(key); }

// Relies on the key bindings being consecutive in SettingKey, from KeyLeft to KeyPause.
bool isBoundKey(SettingKey key) { return key >= SettingKey::KeyLeft && key <= SettingKey::KeyPause; }

// The binding's index in Settings::keys, KeyLeft giving 0; meaningful only when isBoundKey holds.
std::size_t actionOf(SettingKey key) { return indexOf(key) - indexOf(SettingKey::KeyLeft); }

// A whole number written plainly: digits alone, no sign, no leading zero
// (but "0" itself). Nothing for any other text or one too long to matter.
std::optional<int> plainNumber(std::string_view text) {
    // At most three digits, so the sum below stays under 1000 and cannot overflow; "0100" and "05"
    // are refused, "0" passes.
    if (text.empty() || text.size() > 3) return std::nullopt;
    if (text.size() > 1 && text.front() == '0') return std::nullopt;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::optional<int> volume(std::string_view text) {
    const std::optional<int> number = plainNumber(text);
    // Only multiples of ten up to 100: "70" gives 70, while "75" and "110" give nothing.
    if (!number || *number > 100 || *number % 10 != 0) return std::nullopt;
    return number;
}

std::optional<int> pictureLevel(std::string_view text) {
    const std::optional<int> number = plainNumber(text);
    if (!number || *number > 4) return std::nullopt;
    return number;
}

bool picture(std::string_view text) {
    return text == "auto" || text == "full" || text == "1" || text == "2" || text == "3" || text == "4";
}

bool keyName(std::string_view text) {
    if (text.empty() || text.size() > kMaxKeyName) return false;
    for (char c : text) {
        // Only upper-case letters, digits and underscore: "SPACE" passes, "Space" does not.
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

}  // namespace

std::string_view fileName(SettingKey key) { return kNames[indexOf(key)].file; }

std::string_view registryName(SettingKey key) { return kNames[indexOf(key)].registry; }

// A linear search over the file names, compared exactly and case-sensitively: "mute" finds Mute,
// "Mute" finds nothing.
std::optional<SettingKey> keyNamed(std::string_view name) {
    for (SettingKey key : kKeys) {
        if (fileName(key) == name) return key;
    }
    return std::nullopt;
}

std::string_view notAValue(SettingKey key) {
    switch (key) {
        case SettingKey::Fullscreen:
        case SettingKey::Mute:
        case SettingKey::Ghost: return "neither true nor false";
        case SettingKey::MusicVolume:
        case SettingKey::EffectsVolume: return "not 0 to 100 in steps of 10";
        case SettingKey::Picture: return "not auto, full, 1, 2, 3 or 4";
        case SettingKey::PictureLevel: return "not 0, 1, 2, 3 or 4";
        // The key bindings reach this case; its 16 must match kMaxKeyName.
        default: return "not a key's name (1 to 16 of A-Z, 0-9 and _)";
    }
}

bool valid(SettingKey key, std::string_view text) {
    switch (key) {
        case SettingKey::Fullscreen:
        case SettingKey::Mute:
        case SettingKey::Ghost: return text == "true" || text == "false";
        case SettingKey::MusicVolume:
        case SettingKey::EffectsVolume: return volume(text).has_value();
        case SettingKey::Picture: return picture(text);
        case SettingKey::PictureLevel: return pictureLevel(text).has_value();
        default: return isBoundKey(key) && keyName(text);
    }
}

bool apply(Settings& settings, SettingKey key, std::string_view text) {
    const Settings defaults;
    // Computed before the switch, so each dereference of volume or pictureLevel below happens only
    // when the text passed valid and the optional holds a number.
    const bool ok = valid(key, text);
    switch (key) {
        case SettingKey::Fullscreen: settings.fullscreen = ok ? text == "true" : defaults.fullscreen; break;
        case SettingKey::Mute: settings.mute = ok ? text == "true" : defaults.mute; break;
        case SettingKey::Ghost: settings.ghost = ok ? text == "true" : defaults.ghost; break;
        case SettingKey::MusicVolume: settings.musicVolume = ok ? *volume(text) : defaults.musicVolume; break;
        case SettingKey::EffectsVolume: settings.effectsVolume = ok ? *volume(text) : defaults.effectsVolume; break;
        case SettingKey::Picture: settings.picture = ok ? std::string(text) : defaults.picture; break;
        case SettingKey::PictureLevel: settings.pictureLevel = ok ? *pictureLevel(text) : defaults.pictureLevel; break;
        default:
            if (!isBoundKey(key)) return false;
            // An invalid binding resets only that one action's key to its default.
            settings.keys[actionOf(key)] = ok ? std::string(text) : defaults.keys[actionOf(key)];
            break;
    }
    // False means the setting now holds its default, not that it was left as it was.
    return ok;
}

}  // namespace SettingValues

// The inverse of apply for held values: a music volume of 70 gives "70", which apply reads back as
// 70.
std::string settingText(const Settings& settings, SettingKey key) {
    switch (key) {
        case SettingKey::Fullscreen: return settings.fullscreen ? "true" : "false";
        case SettingKey::Mute: return settings.mute ? "true" : "false";
        case SettingKey::Ghost: return settings.ghost ? "true" : "false";
        case SettingKey::MusicVolume: return std::to_string(settings.musicVolume);
        case SettingKey::EffectsVolume: return std::to_string(settings.effectsVolume);
        case SettingKey::Picture: return settings.picture;
        case SettingKey::PictureLevel: return std::to_string(settings.pictureLevel);
        default:
            // Empty for a key that is none of the settings.
            if (!SettingValues::isBoundKey(key)) return {};
            return settings.keys[SettingValues::actionOf(key)];
    }
}
