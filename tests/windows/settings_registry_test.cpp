// The remembered settings on Windows: text values of the game's registry
// key, beside the best score. (What every system shares is in
// tests/unit/settings_test.cpp.)
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/commandline.h"
#include "game/highscore.h"
#include "platform/settings.h"
#include "platform/userstore.h"
#include "support/sandbox.h"

namespace {

using UserStore::Status;

// The store's own slash-separated path, passed to the UserStore calls. setRaw reaches the same key
// by its registry path under HKEY_CURRENT_USER, so both sides of a test see one key.
constexpr const char* kKey = "Orvo/Vimbrot";

// A value of any type, written past the game's store.
void setRaw(const char* name, DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    // The key is created if it is absent. A failed ASSERT returns from setRaw alone, while the
    // EXPECT below lets the test go on. The bytes are written exactly as given, so a text value
    // carries a terminator only when the caller puts one in the length, as in std::string("yes",
    // 4).
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Orvo\\Vimbrot", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The settings in their order. The record for several bad values names the first bad one in this
// order.
constexpr SettingKey kAllKeys[] = {SettingKey::Fullscreen,    SettingKey::Mute,    SettingKey::MusicVolume,
                                   SettingKey::EffectsVolume, SettingKey::Picture, SettingKey::PictureLevel,
                                   SettingKey::KeyLeft,       SettingKey::KeyRight, SettingKey::KeyJump,
                                   SettingKey::KeyPause,      SettingKey::Ghost};

const char* registryName(SettingKey key) {
    // The key's integer value indexes this array, so the names must stay in SettingKey's
    // enumerator order.
    constexpr const char* kNames[] = {"Fullscreen", "Mute",    "Music",    "Effects", "Picture",
                                      "PictureLevel", "KeyLeft", "KeyRight", "KeyJump", "KeyPause", "Ghost"};
    return kNames[static_cast<int>(key)];
}

// Settings where every value differs from its default.
Settings unusual() {
    // Every field differs from its default, so a setting that falls back to its default can never
    // be taken for one that was remembered.
    Settings s;
    s.fullscreen = true;
    s.mute = true;
    s.musicVolume = 30;
    s.effectsVolume = 0;
    s.picture = "2";
    s.pictureLevel = 3;
    s.keys = {"A", "D", "W", "P"};
    s.ghost = false;
    return s;
}

class SettingsRegistry : public testing::Test {
protected:
    void SetUp() override {
        clearUserStore();
        std::filesystem::remove("message.log");
    }
    void TearDown() override { clearUserStore(); }

    // size goes in as the buffer's length and comes back as the number of bytes stored, so the
    // result includes the stored terminator: "true" reads as std::string("true", 5). Any status
    // other than Ok, such as an absent value, gives "(none)".
    static std::string value(const char* name) {
        char text[64] = {};
        std::size_t size = sizeof text;
        if (UserStore::queryValue(kKey, name, text, size) != Status::Ok) return "(none)";
        return std::string(text, size);
    }
    static void store(const char* name, const std::string& bytes) {
        // The key is made one level at a time, Orvo under the root and then Vimbrot. The bytes are
        // stored as given, terminator included only if it is counted.
        ASSERT_EQ(UserStore::createKey("", "Orvo"), Status::Ok);
        ASSERT_EQ(UserStore::createKey("Orvo", "Vimbrot"), Status::Ok);
        ASSERT_EQ(UserStore::setValue(kKey, name, bytes.data(), bytes.size()), Status::Ok);
    }
};

TEST_F(SettingsRegistry, EachChoiceIsATextValueBesideTheBestScore) {
    HighScore::save(4321);
    ASSERT_EQ(changeSetting(SettingKey::Fullscreen, true), "");
    EXPECT_EQ(value("Fullscreen"), std::string("true", 5));
    // Setting Fullscreen must not create Mute.
    EXPECT_EQ(value("Mute"), "(none)") << "a change writes its own value alone";
    ASSERT_EQ(changeSetting(SettingKey::Mute, false), "");
    EXPECT_EQ(value("Mute"), std::string("false", 6));
    HighScore::ReadReport report;
    // Writing settings into the same key leaves the best score's value untouched.
    EXPECT_EQ(HighScore::load(report), 4321);
    ASSERT_EQ(changeSetting(SettingKey::Fullscreen, false), "");
    ASSERT_EQ(changeSetting(SettingKey::Mute, true), "");
    // Registry value names ignore case, so these spellings find the values written as Fullscreen
    // and Mute.
    EXPECT_EQ(value("FULLSCREEN"), std::string("false", 6));
    EXPECT_EQ(value("mute"), std::string("true", 5));
    EXPECT_EQ(HighScore::load(report), 4321);
}

// Each setting is a value of its own name holding its text, and a change
// writes that value alone.
TEST_F(SettingsRegistry, EverySettingIsATextValueOfItsOwnName) {
    const Settings s = unusual();
    for (SettingKey key : kAllKeys) {
        SCOPED_TRACE(registryName(key));
        EXPECT_EQ(value(registryName(key)), "(none)");
        ASSERT_EQ(changeSetting(key, settingText(s, key)), "");
        const std::string text = settingText(s, key);
        // text.size() + 1 takes in the NUL that c_str() guarantees, matching the terminator the
        // store keeps.
        EXPECT_EQ(value(registryName(key)), std::string(text.c_str(), text.size() + 1));
    }
    EXPECT_EQ(value("Music"), std::string("30", 3));
    EXPECT_EQ(value("PictureLevel"), std::string("3", 2));
    EXPECT_EQ(value("KeyPause"), std::string("P", 2));
    // A round trip through the registry must give back each setting's text, with an empty problem.
    const LoadedSettings loaded = loadSettings();
    EXPECT_EQ(loaded.problem, "");
    for (SettingKey key : kAllKeys) EXPECT_EQ(settingText(loaded.settings, key), settingText(s, key));
}

// A value that is not one of its setting's, too large to be one, or of
// another type: that setting's default, the others as remembered, one
// record naming the value, and the best score kept.
TEST_F(SettingsRegistry, BadValuesGiveThatSettingItsDefaultAndOneRecord) {
    const std::uint32_t one = 1;
    // The four bytes of 1 in the machine's byte order, used as a REG_DWORD.
    const std::string dword(reinterpret_cast<const char*>(&one), sizeof one);
    const struct {
        const char* name;
        DWORD type;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"Fullscreen", REG_SZ, std::string("yes", 4), "neither true nor false"},
        {"Mute", REG_SZ, std::string("TRUE", 5), "neither true nor false"},
        {"Mute", REG_SZ, "", "neither true nor false"},
        {"Fullscreen", REG_SZ, std::string(100, 't'), "cannot read"},
        {"Music", REG_SZ, std::string("75", 3), "is not 0 to 100 in steps of 10"},
        {"Music", REG_SZ, std::string("-10", 4), "is not 0 to 100 in steps of 10"},
        {"Music", REG_SZ, std::string("110", 4), "is not 0 to 100 in steps of 10"},
        {"Effects", REG_SZ, std::string("7x", 3), "is not 0 to 100 in steps of 10"},
        {"Effects", REG_SZ, std::string("", 1), "is not 0 to 100 in steps of 10"},
        {"Picture", REG_SZ, std::string("Auto", 5), "is not auto, full, 1, 2, 3 or 4"},
        {"PictureLevel", REG_SZ, std::string("5", 2), "is not 0, 1, 2, 3 or 4"},
        {"KeyLeft", REG_SZ, std::string("left", 5), "is not a key's name"},
        {"KeyJump", REG_SZ, std::string("ABCDEFGHIJKLMNOPQ", 18), "is not a key's name"},
        {"Music", REG_DWORD, dword, "it is not a text value (REG_SZ)"},
        {"KeyPause", REG_BINARY, std::string("P", 2), "it is not a text value (REG_SZ)"},
    };
    // A default-constructed Settings holds each setting's default.
    const Settings defaults;
    for (const auto& c : cases) {
        // The trace shows the value's name and at most its first eight bytes.
        SCOPED_TRACE(c.name + (": " + c.bytes.substr(0, 8)));
        clearUserStore();
        std::filesystem::remove("message.log");
        // Each case starts from a cleared store holding the best score and every unusual setting,
        // then overwrites the one value raw, past the game's checks.
        HighScore::save(4321);
        const Settings before = unusual();
        for (SettingKey key : kAllKeys) ASSERT_EQ(changeSetting(key, settingText(before, key)), "");
        setRaw(c.name, c.type, c.bytes);

        const LoadedSettings loaded = loadSettings();
        for (SettingKey key : kAllKeys) {
            // The names are compared without case, as the registry compares them. Only the
            // matching setting should fall back to its default.
            const bool bad = _stricmp(registryName(key), c.name) == 0;
            EXPECT_EQ(settingText(loaded.settings, key), settingText(bad ? defaults : before, key)) << registryName(key);
        }
        // The run writes the record to message.log. One ERROR is expected, naming the key, the
        // value's path and the reason, and no "more", since only one value is bad.
        settingsForRun({});
        const std::string log = readLog();
        EXPECT_EQ(countOf(log, "ERROR ("), 1) << log;
        EXPECT_NE(log.find("Some values of the settings " + UserStore::keyPath(kKey) + " are not understood ("),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(UserStore::valuePath(kKey, c.name)), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_EQ(log.find("more"), std::string::npos) << log;
        HighScore::ReadReport report;
        EXPECT_EQ(HighScore::load(report), 4321);
    }
}

// Several bad values: each its default, one record naming the first (in
// the settings' order) and counting the rest.
TEST_F(SettingsRegistry, SeveralBadValuesAreOneRecordNamingTheFirst) {
    const std::uint32_t one = 1;
    // Music "75" is not a step of 10, Picture is a REG_DWORD and "space" is not accepted for
    // KeyJump, while Effects "40" and KeyLeft "J" are valid. That makes three bad values.
    store("Music", std::string("75", 3));
    store("Effects", std::string("40", 3));
    setRaw("Picture", REG_DWORD, std::string(reinterpret_cast<const char*>(&one), sizeof one));
    store("KeyJump", std::string("space", 6));
    store("KeyLeft", std::string("J", 2));
    const LoadedSettings loaded = loadSettings();
    // Each bad value takes its default, and each good one is kept as stored.
    EXPECT_EQ(loaded.settings.musicVolume, 100);
    EXPECT_EQ(loaded.settings.effectsVolume, 40);
    EXPECT_EQ(loaded.settings.picture, "auto");
    EXPECT_EQ(loaded.settings.keys, (std::array<std::string, kBoundActions>{"J", "", "", ""}));
    // Music comes first in the settings' order, so it is named, and Picture and KeyJump are
    // counted as "2 more".
    EXPECT_NE(loaded.problem.find("(" + UserStore::valuePath(kKey, "Music") +
                                  " is not 0 to 100 in steps of 10, and 2 more)"),
              std::string::npos)
        << loaded.problem;
}

// A refused value writes nothing: the value before it stays.
TEST_F(SettingsRegistry, ARefusedValueLeavesTheRegistryAsItWas) {
    // With no earlier value, a refused change leaves Music absent.
    EXPECT_NE(changeSetting(SettingKey::MusicVolume, "75").find("nothing is written"), std::string::npos);
    EXPECT_EQ(value("Music"), "(none)");
    ASSERT_EQ(changeSetting(SettingKey::MusicVolume, "30"), "");
    // Once 30 is stored, a refused 300 is reported with its name and text, and the 30 stays.
    const std::string problem = changeSetting(SettingKey::MusicVolume, "300");
    EXPECT_NE(problem.find("Music = 300"), std::string::npos) << problem;
    EXPECT_EQ(value("Music"), std::string("30", 3));
    // A key name with a trailing backslash is refused as well, and nothing is written.
    EXPECT_NE(changeSetting(SettingKey::KeyPause, "P\\").find("nothing is written"), std::string::npos);
    EXPECT_EQ(value("KeyPause"), "(none)");
}

}  // namespace
