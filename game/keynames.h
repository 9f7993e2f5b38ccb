#pragma once
// The names of the keys a player can bind, as the settings keep them and the
// controls page shows them ("LEFT", "A", "SPACE", "PAGE_UP", ...): upper-case
// letters, digits and '_'. A key without a name here cannot be bound.

#include <string>
#include <string_view>

// The key codes the rules look at by themselves (GLFW's).
inline constexpr int kKeyM = 77;
inline constexpr int kKeyEscape = 256;
inline constexpr int kKeyF11 = 300;
inline constexpr int kKeyF12 = 301;

// The key's name, or nullptr for a key that has none (cannot be bound).
const char* keyName(int key);

// The key of a name, or -1 when no key has it.
int keyNamed(std::string_view name);

// The name as the screens write it: '_' as a space.
std::string shownKeyName(int key);
