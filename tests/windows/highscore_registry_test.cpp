// The registry's value types: the store holds text (REG_SZ); a value of any
// other type was not written by the game, is reported by its name as regedit
// shows it, and is never saved over. (What every system shares is in
// tests/unit/highscore_test.cpp.)
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "game/commandline.h"
#include "game/highscore.h"
#include "platform/settings.h"
#include "support/sandbox.h"
#include "unit/store_fixture.h"

namespace {

const wchar_t* kKeyPath = L"SOFTWARE\\Orvo\\Vimbrot";

struct RawValue {
    DWORD type = REG_NONE;
    std::string bytes;
};

void setRaw(const wchar_t* name, DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

RawValue getRaw(const wchar_t* name) {
    RawValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
    char buffer[2048] = {};
    DWORD size = sizeof buffer;
    if (RegQueryValueExW(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS) {
        value.bytes.assign(buffer, size);
    }
    RegCloseKey(key);
    return value;
}

class RegistryTypes : public testing::Test {
protected:
    void SetUp() override {
        clearUserStore();
        std::filesystem::remove("message.log");
    }
    void TearDown() override { clearUserStore(); }
};

TEST_F(RegistryTypes, ABestScoreOfAnotherTypeIsReportedAndNeverSavedOver) {
    // What a good value holds, as another type: only the type is wrong.
    const std::string good = store::stored(1234);
    const std::uint32_t number = 1234;
    const struct {
        const char* what;
        DWORD type;
        std::string bytes;
    } cases[] = {
        {"REG_DWORD", REG_DWORD, std::string(reinterpret_cast<const char*>(&number), sizeof number)},
        {"REG_BINARY", REG_BINARY, good},
        {"REG_MULTI_SZ", REG_MULTI_SZ, good + '\0'},
        // Written through the wide call, text types keep an even length.
        {"REG_EXPAND_SZ", REG_EXPAND_SZ, good + '\0'},
        {"REG_QWORD", REG_QWORD, std::string(8, '\x01')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearUserStore();
        std::filesystem::remove("message.log");
        setRaw(L"Data", c.type, c.bytes);

        HighScore::ReadReport report;
        bool unreadable = false;
        EXPECT_EQ(HighScore::load(report, unreadable), 0);
        EXPECT_TRUE(unreadable);
        EXPECT_EQ(HighScore::saveIfGreater(99999, report), 0);
        const RawValue after = getRaw(L"Data");
        EXPECT_EQ(after.type, c.type);
        EXPECT_EQ(after.bytes, c.bytes);

        const std::string log = readLog();
        EXPECT_EQ(countOf(log, "Cannot read the best score from HKEY_CURRENT_USER\\SOFTWARE\\Orvo\\Vimbrot value "
                               "\"Data\": it is not a text value (REG_SZ), the type the game writes\n"),
                  1)
            << log;
        EXPECT_EQ(countOf(log, "Best score 99999 not saved: "), 1) << log;
    }
}

// The settings' values are text too: a number there is refused by name, and
// the game starts with the defaults.
TEST_F(RegistryTypes, ASettingOfAnotherTypeGivesTheDefaultsAndOneRecord) {
    const std::uint32_t one = 1;
    setRaw(L"Fullscreen", REG_DWORD, std::string(reinterpret_cast<const char*>(&one), sizeof one));
    const Settings run = settingsForRun({});
    EXPECT_FALSE(run.fullscreen);
    const std::string log = readLog();
    EXPECT_EQ(countOf(log, "ERROR ("), 1) << log;
    EXPECT_NE(log.find("value \"Fullscreen\": it is not a text value (REG_SZ)"), std::string::npos) << log;
}

}  // namespace
