// The remembered settings through their own interface, the same on every
// system: a text file under the test's temporary HOME on Linux, values of
// the game's registry key on Windows.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/commandline.h"
#include "platform/settings.h"
#include "support/sandbox.h"

namespace {

constexpr SettingKey kAllKeys[] = {SettingKey::Fullscreen,    SettingKey::Mute,    SettingKey::MusicVolume,
                                   SettingKey::EffectsVolume, SettingKey::Picture, SettingKey::PictureLevel,
                                   SettingKey::KeyLeft,       SettingKey::KeyRight, SettingKey::KeyJump,
                                   SettingKey::KeyPause,      SettingKey::Ghost};

// Each key's values: those it keeps, and texts that are none of them
// (garbled or out of range).
struct KeyValues {
    SettingKey key;
    std::vector<std::string> good;
    std::vector<std::string> bad;
};

std::vector<KeyValues> keyValues() {
    const std::vector<std::string> volumes = {"0", "10", "50", "70", "100"};
    const std::vector<std::string> badVolumes = {"75", "-10", "110", "7x", "", "070", "+10", "1000", "5", "100.0"};
    const std::vector<std::string> keyNames = {"LEFT", "A", "SPACE", "F12", "KP_0", "_", "ABCDEFGHIJKLMNOP"};
    const std::vector<std::string> badKeyNames = {"", "left", "SPACE BAR", "ABCDEFGHIJKLMNOPQ", "LEFT-",
                                                  "\xc3\x89" /* not A-Z */, "A\n"};
    return {
        {SettingKey::Fullscreen, {"true", "false"}, {"TRUE", "1", "yes", "", "true false"}},
        {SettingKey::Mute, {"true", "false"}, {"False", "0", "no", ""}},
        {SettingKey::MusicVolume, volumes, badVolumes},
        {SettingKey::EffectsVolume, volumes, badVolumes},
        {SettingKey::Picture, {"auto", "full", "1", "2", "3", "4"}, {"Auto", "FULL", "0", "5", "", "low", "01"}},
        {SettingKey::PictureLevel, {"0", "1", "2", "3", "4"}, {"5", "-1", "01", "x", "", "auto", "1.5"}},
        {SettingKey::KeyLeft, keyNames, badKeyNames},
        {SettingKey::KeyRight, keyNames, badKeyNames},
        {SettingKey::KeyJump, keyNames, badKeyNames},
        {SettingKey::KeyPause, keyNames, badKeyNames},
        {SettingKey::Ghost, {"true", "false"}, {"on", "True", "1", ""}},
    };
}

Settings remembered(bool fullscreen, bool mute) {
    Settings s;
    s.fullscreen = fullscreen;
    s.mute = mute;
    return s;
}

// Settings where every value differs from its default.
Settings unusual() {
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

// Every test starts with nothing remembered and an empty log, so the tests
// also pass when run in one process (as the Windows tree runs them).
class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        unsetVariable("XDG_CONFIG_HOME");
        forget();
        std::filesystem::remove("message.log");
    }
    void TearDown() override { forget(); }

    // The store, the settings' folder and the folders above it that a save
    // made (each removed only when empty).
    static void forget() {
        clearUserStore();
        if (configFolder().empty()) return;
        const std::filesystem::path folder = configFolder();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        std::filesystem::remove(folder.parent_path(), ignored);
        std::filesystem::remove(folder.parent_path().parent_path(), ignored);
    }
};

TEST_F(SettingsTest, NothingRememberedMeansTheDefaultsSilently) {
    LoadedSettings loaded = loadSettings();
    EXPECT_FALSE(loaded.settings.fullscreen);
    EXPECT_FALSE(loaded.settings.mute);
    EXPECT_EQ(loaded.problem, "");

    Settings run = settingsForRun({});
    EXPECT_FALSE(run.fullscreen);
    EXPECT_FALSE(run.mute);
    EXPECT_EQ(readLog(), "");
}

TEST_F(SettingsTest, WhatIsChangedReadsBack) {
    for (bool fullscreen : {false, true}) {
        for (bool mute : {false, true}) {
            SCOPED_TRACE(std::to_string(fullscreen) + std::to_string(mute));
            ASSERT_EQ(changeSetting(SettingKey::Fullscreen, fullscreen), "");
            ASSERT_EQ(changeSetting(SettingKey::Mute, mute), "");
            LoadedSettings loaded = loadSettings();
            EXPECT_EQ(loaded.problem, "");
            EXPECT_EQ(loaded.settings.fullscreen, fullscreen);
            EXPECT_EQ(loaded.settings.mute, mute);
        }
    }
    EXPECT_EQ(readLog(), "");
}

// M changes the sound alone and F11 the display alone: each change leaves
// the other setting as it was remembered.
TEST_F(SettingsTest, AChangeLeavesTheOtherSettingAsItWas) {
    ASSERT_EQ(changeSetting(SettingKey::Mute, true), "");
    EXPECT_FALSE(loadSettings().settings.fullscreen);
    ASSERT_EQ(changeSetting(SettingKey::Fullscreen, true), "");
    EXPECT_TRUE(loadSettings().settings.mute);
    ASSERT_EQ(changeSetting(SettingKey::Mute, false), "");
    EXPECT_TRUE(loadSettings().settings.fullscreen);
    ASSERT_EQ(changeSetting(SettingKey::Fullscreen, false), "");
    const LoadedSettings loaded = loadSettings();
    EXPECT_FALSE(loaded.settings.fullscreen);
    EXPECT_FALSE(loaded.settings.mute);
    EXPECT_EQ(loaded.problem, "");
}

// Every value of every key reads back as the same text, and each change
// leaves the other settings as they were.
TEST_F(SettingsTest, EveryValueOfEveryKeyReadsBackAndLeavesTheOthers) {
    const Settings before = unusual();
    for (SettingKey key : kAllKeys) ASSERT_EQ(changeSetting(key, settingText(before, key)), "");
    for (const KeyValues& values : keyValues()) {
        for (const std::string& value : values.good) {
            SCOPED_TRACE(std::to_string(static_cast<int>(values.key)) + " = " + value);
            ASSERT_EQ(changeSetting(values.key, value), "");
            const LoadedSettings loaded = loadSettings();
            EXPECT_EQ(loaded.problem, "");
            EXPECT_EQ(settingText(loaded.settings, values.key), value);
            for (SettingKey other : kAllKeys) {
                if (other != values.key) {
                    EXPECT_EQ(settingText(loaded.settings, other), settingText(before, other));
                }
            }
        }
        // Back to the unusual value, so the next key's check sees it.
        ASSERT_EQ(changeSetting(values.key, settingText(before, values.key)), "");
    }
    EXPECT_EQ(readLog(), "");
}

// The fields behind the texts: a number is a number, a key's name lands on
// its action.
TEST_F(SettingsTest, TheTextsLandInTheirFields) {
    ASSERT_EQ(changeSetting(SettingKey::MusicVolume, "30"), "");
    ASSERT_EQ(changeSetting(SettingKey::EffectsVolume, "0"), "");
    ASSERT_EQ(changeSetting(SettingKey::Picture, "full"), "");
    ASSERT_EQ(changeSetting(SettingKey::PictureLevel, "2"), "");
    ASSERT_EQ(changeSetting(SettingKey::KeyLeft, "J"), "");
    ASSERT_EQ(changeSetting(SettingKey::KeyRight, "L"), "");
    ASSERT_EQ(changeSetting(SettingKey::KeyJump, "SPACE"), "");
    ASSERT_EQ(changeSetting(SettingKey::KeyPause, "ESCAPE"), "");
    const Settings s = loadSettings().settings;
    EXPECT_FALSE(s.fullscreen);
    EXPECT_FALSE(s.mute);
    EXPECT_EQ(s.musicVolume, 30);
    EXPECT_EQ(s.effectsVolume, 0);
    EXPECT_EQ(s.picture, "full");
    EXPECT_EQ(s.pictureLevel, 2);
    EXPECT_EQ(s.keys, (std::array<std::string, kBoundActions>{"J", "L", "SPACE", "ESCAPE"}));
}

TEST_F(SettingsTest, TheDefaultsAndTheirTexts) {
    const Settings defaults;
    const std::string texts[] = {"false", "false", "100", "100", "auto", "0", "", "", "", "", "true"};
    for (SettingKey key : kAllKeys) {
        EXPECT_EQ(settingText(defaults, key), texts[static_cast<int>(key)]) << static_cast<int>(key);
    }
    const Settings s = unusual();
    const std::string unusualTexts[] = {"true", "true", "30", "0", "2", "3", "A", "D", "W", "P", "false"};
    for (SettingKey key : kAllKeys) {
        EXPECT_EQ(settingText(s, key), unusualTexts[static_cast<int>(key)]) << static_cast<int>(key);
    }
}

// A text that is not a value of its key is refused with a reason naming the
// key, and nothing is written: the value remembered before stays.
TEST_F(SettingsTest, AValueThatIsNotOneOfTheKeysIsRefused) {
    const Settings before = unusual();
    for (SettingKey key : kAllKeys) ASSERT_EQ(changeSetting(key, settingText(before, key)), "");
    for (const KeyValues& values : keyValues()) {
        for (const std::string& value : values.bad) {
            SCOPED_TRACE(std::to_string(static_cast<int>(values.key)) + " = '" + value + "'");
            const std::string problem = changeSetting(values.key, value);
            EXPECT_NE(problem.find("nothing is written"), std::string::npos) << problem;
            const LoadedSettings loaded = loadSettings();
            EXPECT_EQ(loaded.problem, "");
            for (SettingKey key : kAllKeys) EXPECT_EQ(settingText(loaded.settings, key), settingText(before, key));
        }
    }
}

TEST_F(SettingsTest, NothingIsKeptOfARefusedFirstChange) {
    EXPECT_NE(changeSetting(SettingKey::MusicVolume, "75"), "");
    EXPECT_NE(changeSetting(SettingKey::KeyJump, ""), "");
    const LoadedSettings loaded = loadSettings();
    EXPECT_EQ(loaded.problem, "");
    EXPECT_EQ(loaded.settings.musicVolume, 100);
    EXPECT_EQ(loaded.settings.keys[static_cast<int>(BoundAction::Jump)], "");
}

TEST_F(SettingsTest, TheCommandLineWinsForTheRunAndIsNotSaved) {
    using O = std::optional<bool>;
    const struct {
        std::optional<Settings> saved;
        O fullscreen, mute;
        bool wantFullscreen, wantMute;
    } cases[] = {
        {remembered(true, true), std::nullopt, std::nullopt, true, true},
        {remembered(true, true), false, std::nullopt, false, true},  // --windowed
        {remembered(false, false), true, true, true, true},      // --fullscreen --mute
        {std::nullopt, true, std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved ? "saved" : "nothing saved");
        forget();
        if (c.saved) {
            ASSERT_EQ(changeSetting(SettingKey::Fullscreen, c.saved->fullscreen), "");
            ASSERT_EQ(changeSetting(SettingKey::Mute, c.saved->mute), "");
        }
        Settings run = settingsForRun(LaunchOptions{c.fullscreen, c.mute});
        EXPECT_EQ(run.fullscreen, c.wantFullscreen);
        EXPECT_EQ(run.mute, c.wantMute);
        // What is remembered is what was saved before the run.
        const Settings remembered = loadSettings().settings;
        EXPECT_EQ(remembered.fullscreen, c.saved && c.saved->fullscreen);
        EXPECT_EQ(remembered.mute, c.saved && c.saved->mute);
    }
}

}  // namespace
