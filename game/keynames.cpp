/*
 * Maps GLFW key codes to the names the settings store and the controls page shows, and back again.
 * Digits and capital letters are handled by arithmetic on their ASCII codes. Every other nameable
 * key is found by a linear search of kNames. A code or name that neither covers gives nullptr or
 * -1, and shownKeyName turns a name into the text a screen writes.
 */
#include "game/keynames.h"

#include <iterator>

namespace {

struct KeyName {
    int key;
    const char* name;
};

// GLFW's key codes (a stable part of its interface; input.cpp checks a few
// against its header), so that the screens' rules need no GLFW. The letters
// and digits are named by themselves (their codes are their ASCII codes);
// these are the rest.
constexpr KeyName kNames[] = {
    {32, "SPACE"},         {44, "COMMA"},
    {45, "MINUS"},         {46, "PERIOD"},
    {47, "SLASH"},         {59, "SEMICOLON"},
    {61, "EQUAL"},         {91, "LEFT_BRACKET"},
    {92, "BACKSLASH"}, {93, "RIGHT_BRACKET"},
    {39, "APOSTROPHE"}, {256, "ESCAPE"},
    {257, "ENTER"},         {258, "TAB"},
    {259, "BACKSPACE"}, {260, "INSERT"},
    {261, "DELETE"},       {262, "RIGHT"},
    {263, "LEFT"},           {264, "DOWN"},
    {265, "UP"},               {266, "PAGE_UP"},
    {267, "PAGE_DOWN"}, {268, "HOME"},
    {269, "END"},             {290, "F1"},
    {291, "F2"},               {292, "F3"},
    {293, "F4"},               {294, "F5"},
    {295, "F6"},               {296, "F7"},
    {297, "F8"},               {298, "F9"},
    {299, "F10"},             {300, "F11"},
    {301, "F12"},             {320, "KP_0"},
    {321, "KP_1"},           {322, "KP_2"},
    {323, "KP_3"},           {324, "KP_4"},
    {325, "KP_5"},           {326, "KP_6"},
    {327, "KP_7"},           {328, "KP_8"},
    {329, "KP_9"},           {335, "KP_ENTER"},
    {340, "LEFT_SHIFT"}, {341, "LEFT_CONTROL"},
    {342, "LEFT_ALT"},   {344, "RIGHT_SHIFT"},
    {345, "RIGHT_CONTROL"}, {346, "RIGHT_ALT"},
};

// Digits come first, then letters, so '0' to '9' index 0 to 9 and 'A' to 'Z' index 10 to 35.
constexpr const char* kLettersAndDigits[] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F", "G", "H",
    "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
};

}  // namespace

const char* keyName(int key) {
    if (key >= '0' && key <= '9') return kLettersAndDigits[key - '0'];
    // For example 'C' (67) gives 10 + 67 - 65 = 12, the entry "C".
    if (key >= 'A' && key <= 'Z') return kLettersAndDigits[10 + key - 'A'];
    for (const KeyName& k : kNames) {
        if (k.key == key) return k.name;
    }
    return nullptr;
}

int keyNamed(std::string_view name) {
    // A one-character name can only be a digit or a capital letter, whose key code is the
    // character itself; a lower-case letter gives -1.
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= '0' && c <= '9') return c;
        if (c >= 'A' && c <= 'Z') return c;
        return -1;
    }
    for (const KeyName& k : kNames) {
        if (name == k.name) return k.key;
    }
    return -1;
}

std::string shownKeyName(int key) {
    const char* name = keyName(key);
    // A key with no name shows as "?"; PAGE_UP, for example, shows as "PAGE UP".
    std::string shown = name != nullptr ? name : "?";
    for (char& c : shown) {
        if (c == '_') c = ' ';
    }
    return shown;
}
