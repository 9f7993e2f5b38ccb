#include "platform/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/settingvalues.h"
#include "platform/userstore.h"

// On Windows the settings are text values of the game's registry key,
// beside the best score: "Fullscreen", "Mute", "Music", ... each holding the
// same text as the settings file's line on Linux.

namespace {

constexpr std::string_view kKey = "Orvo/Vimbrot";

// Room for the longest value the game writes (a key's name) and its NUL;
// anything larger was not written by the game.
constexpr std::size_t kMaxValue = 32;

}  // namespace

LoadedSettings loadSettings() {
    LoadedSettings loaded;
    std::string first;
    int bad = 0;
    for (SettingKey key : SettingValues::kKeys) {
        const std::string_view name = SettingValues::registryName(key);
        char text[kMaxValue] = {};
        std::size_t size = sizeof text;
        const UserStore::Status status = UserStore::queryValue(kKey, name, text, size);
        const int why = errno;
        if (status == UserStore::Status::NotFound) continue;
        std::string wrong;
        if (status != UserStore::Status::Ok) {
            // Unreadable, too large or of another type: this setting alone
            // keeps its default.
            wrong = "cannot read " + UserStore::valuePath(kKey, name) + ": " + UserStore::failureText(why);
        } else if (!SettingValues::apply(loaded.settings, key, std::string_view(text, strnlen(text, size)))) {
            wrong = UserStore::valuePath(kKey, name) + " is " + std::string(SettingValues::notAValue(key));
        }
        if (!wrong.empty() && bad++ == 0) first = wrong;
    }
    if (bad > 0) {
        if (bad > 1) first += ", and " + std::to_string(bad - 1) + " more";
        loaded.problem = "Some values of the settings " + UserStore::keyPath(kKey) + " are not understood (" + first +
                         "); they are kept as they are and the defaults stand in for them";
    }
    return loaded;
}

std::string changeSetting(SettingKey key, std::string_view value) {
    const std::string_view name = SettingValues::registryName(key);
    // A value the next start would not understand is never written.
    if (!SettingValues::valid(key, value)) {
        return "Cannot keep " + std::string(name) + " = " + std::string(value) + " in the settings: the value is " +
               std::string(SettingValues::notAValue(key)) + "; nothing is written";
    }
    if (UserStore::createKey("", "Orvo") != UserStore::Status::Ok ||
        UserStore::createKey("Orvo", "Vimbrot") != UserStore::Status::Ok) {
        return "cannot create " + UserStore::keyPath(kKey) + ": " + UserStore::failureText(errno);
    }
    // A value of its own: the others stay as whichever game wrote them last.
    const std::string text(value);
    if (UserStore::setValue(kKey, name, text.c_str(), text.size() + 1) != UserStore::Status::Ok) {
        return "cannot write " + UserStore::valuePath(kKey, name) + ": " + UserStore::failureText(errno);
    }
    return "";
}

std::string configFolder() {
    // The user's roaming application data, where a player looks for a
    // program's own files; the registry holds only the settings above.
    const char* appData = std::getenv("APPDATA");
    if (appData == nullptr || appData[0] == '\0') return "";
    return std::string(appData) + "\\Orvo\\Vimbrot";
}
