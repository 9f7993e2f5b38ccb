#pragma once
// The settings' names and the values each may hold, the same on every
// system: the file on Linux and the registry on Windows keep the same texts.

#include <optional>
#include <string>
#include <string_view>

#include "platform/settings.h"

namespace SettingValues {

// Every setting, in the order of SettingKey.
inline constexpr SettingKey kKeys[kSettingKeys] = {
    SettingKey::Fullscreen, SettingKey::Mute,         SettingKey::MusicVolume, SettingKey::EffectsVolume,
    SettingKey::Picture,    SettingKey::PictureLevel, SettingKey::KeyLeft,     SettingKey::KeyRight,
    SettingKey::KeyJump,    SettingKey::KeyPause,     SettingKey::Ghost};

// The key's name in the settings file ("picture_level") and in the registry
// ("PictureLevel").
std::string_view fileName(SettingKey key);
std::string_view registryName(SettingKey key);

// The setting a file's key names; nothing for a name that is not one.
std::optional<SettingKey> keyNamed(std::string_view fileName);

// What a text that is not a value of the key is, for the messages about
// one: "neither true nor false", "not 0 to 100 in steps of 10", ...
std::string_view notAValue(SettingKey key);

// Whether `text` is a value the key may hold, exactly as it is written.
bool valid(SettingKey key, std::string_view text);

// Sets the key's setting from `text`. A text that is not valid gives the
// setting its default, and false.
bool apply(Settings& settings, SettingKey key, std::string_view text);

}  // namespace SettingValues
