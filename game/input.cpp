#include "game/input.h"

#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "game/keynames.h"
#include "game/padmappings.h"
#include "orvo3d/log.h"

namespace {

int index(Action a) { return static_cast<int>(a); }

// The key names' codes are GLFW's own.
static_assert(kKeyM == GLFW_KEY_M && kKeyEscape == GLFW_KEY_ESCAPE && kKeyF11 == GLFW_KEY_F11 &&
              kKeyF12 == GLFW_KEY_F12);

// The default key table; a key's place here is its bit in Input::keysDown.
// The first key of Left, Right, Jump and Back is the one the player can move
// to another key (kMovable); the others stay as they are.
constexpr KeyBinding kDefaultKeys[] = {
    {GLFW_KEY_A, Action::Left},      {GLFW_KEY_LEFT, Action::Left}, {GLFW_KEY_D, Action::Right},
    {GLFW_KEY_RIGHT, Action::Right}, {GLFW_KEY_W, Action::Up},      {GLFW_KEY_UP, Action::Up},
    {GLFW_KEY_S, Action::Down},      {GLFW_KEY_DOWN, Action::Down}, {GLFW_KEY_SPACE, Action::Jump},
    {GLFW_KEY_J, Action::Jump},      {GLFW_KEY_ENTER, Action::Jump}, {GLFW_KEY_ESCAPE, Action::Back},
    {GLFW_KEY_F12, Action::ClearLog},
};
static_assert(std::size(kDefaultKeys) <= 32, "one bit per key in Input::keysDown");
// Where in the table each movable key is, in BoundAction order.
constexpr std::size_t kMovable[kBoundActions] = {1, 3, 8, 11};

// One stick direction with hysteresis: it goes down past kStickPress and
// up again only under kStickRelease, so a stick resting near the threshold
// cannot flicker between the two.
bool stickDirection(bool wasHeld, float travel) {
    return wasHeld ? travel > kStickRelease : travel > kStickPress;
}

}  // namespace

std::array<int, kBoundActions> defaultBoundKeys() {
    std::array<int, kBoundActions> keys{};
    for (int i = 0; i < kBoundActions; ++i) keys[i] = kDefaultKeys[kMovable[i]].key;
    return keys;
}

Action actionOf(BoundAction bound) {
    constexpr Action kActions[kBoundActions] = {Action::Left, Action::Right, Action::Jump, Action::Back};
    return kActions[static_cast<int>(bound)];
}

std::vector<KeyBinding> keyTableWith(const std::array<int, kBoundActions>& bound) {
    std::vector<KeyBinding> table(std::begin(kDefaultKeys), std::end(kDefaultKeys));
    for (int i = 0; i < kBoundActions; ++i) table[kMovable[i]].key = bound[i];
    return table;
}

std::uint32_t Input::keyBit(int key) const {
    for (std::size_t i = 0; i < keyTable.size(); ++i) {
        if (keyTable[i].key == key) return 1u << i;
    }
    return 0;
}

std::uint32_t Input::keysOf(int action) const {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < keyTable.size(); ++i) {
        if (index(keyTable[i].action) == action) bits |= 1u << i;
    }
    return bits;
}

int Input::actionOfKey(int key) const {
    for (const KeyBinding& binding : keyTable) {
        if (binding.key == key) return index(binding.action);
    }
    return -1;
}

void Input::bindKeys(const std::array<int, kBoundActions>& bound, int keyDown) {
    // Keys still down keep their state under their new meaning, but make no
    // tap when they come up: they were pressed for something else.
    const std::vector<KeyBinding> before = keyTable;
    const std::uint32_t downBefore = keysDown;
    keyTable = keyTableWith(bound);
    keysDown = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if ((downBefore & (1u << i)) != 0) keysDown |= keyBit(before[i].key);
    }
    if (keyDown >= 0) keysDown |= keyBit(keyDown);
    keysWithoutTap = keysDown;
    for (int a = 0; a < kActionCount; ++a) held[a] = stillDown(a);
    pending.fill(0);
}

bool Input::isHeld(Action a) const { return held[index(a)]; }

bool Input::isHeldOver(Action a, Action b) const {
    return held[index(a)] && (!held[index(b)] || pressTime[index(a)] > pressTime[index(b)]);
}

bool Input::consumeTap(Action a) {
    if (pending[index(a)] < 1) return false;
    pending[index(a)] = 0;
    return true;
}

void Input::tick() {
    for (int& p : pending) {
        if (p > 0) --p;
    }
}

InputSnapshot Input::snapshot() const {
    InputSnapshot step;
    step.held = held;
    for (int a = 0; a < kActionCount; ++a) step.tapped[a] = pending[a] >= 1;
    const double left = pressTime[index(Action::Left)];
    const double right = pressTime[index(Action::Right)];
    if (left > right) step.laterOfLeftRight = Action::Left;
    if (right > left) step.laterOfLeftRight = Action::Right;
    return step;
}

void Input::dropTaken(const InputSnapshot& step) {
    for (int a = 0; a < kActionCount; ++a) {
        if (step.taken[a]) pending[a] = 0;
    }
}

void Input::press(int action, double time) {
    held[action] = true;
    pressTime[action] = time;
    pending[action] = 0;
}

void Input::release(int action) {
    held[action] = stillDown(action);
    pending[action] = releaseFrames;
}

bool Input::stillDown(int action) const { return (keysDown & keysOf(action)) != 0 || padHeld[action]; }

void Input::pressKey(int key, double time) {
    const int a = actionOfKey(key);
    if (a < 0) return;
    keysDown |= keyBit(key);
    keysWithoutTap &= ~keyBit(key);
    press(a, time);
}

void Input::releaseKey(int key) {
    const int a = actionOfKey(key);
    if (a < 0) return;
    if ((keysWithoutTap & keyBit(key)) != 0) {
        letGoKey(key);
        return;
    }
    keysDown &= ~keyBit(key);
    release(a);
}

void Input::letGoKey(int key) {
    const int a = actionOfKey(key);
    if (a < 0) return;
    keysDown &= ~keyBit(key);
    keysWithoutTap &= ~keyBit(key);
    held[a] = stillDown(a);
}

void Input::startAfresh(Action a) {
    pending[index(a)] = 0;
    keysWithoutTap |= keysDown & keysOf(index(a));
    padWithoutTap[index(a)] = padHeld[index(a)];
}

void Input::applyGamepad(const GamepadState& pad, double time) {
    if (!pad.connected) {
        // Unplugged: let go of what the pad held, with no taps.
        for (int a = 0; a < kActionCount; ++a) {
            if (!padHeld[a]) continue;
            padHeld[a] = false;
            held[a] = stillDown(a);
        }
        padWithoutTap.fill(false);
        stickHeld.fill(false);
        return;
    }

    const float x = pad.axes[GLFW_GAMEPAD_AXIS_LEFT_X];
    const float y = pad.axes[GLFW_GAMEPAD_AXIS_LEFT_Y];  // negative is up
    stickHeld[0] = stickDirection(stickHeld[0], -x);
    stickHeld[1] = stickDirection(stickHeld[1], x);
    stickHeld[2] = stickDirection(stickHeld[2], -y);
    stickHeld[3] = stickDirection(stickHeld[3], y);

    std::array<bool, kActionCount> now{};
    const auto& b = pad.buttons;
    now[index(Action::Left)] = b[GLFW_GAMEPAD_BUTTON_DPAD_LEFT] || stickHeld[0];
    now[index(Action::Right)] = b[GLFW_GAMEPAD_BUTTON_DPAD_RIGHT] || stickHeld[1];
    now[index(Action::Up)] = b[GLFW_GAMEPAD_BUTTON_DPAD_UP] || stickHeld[2];
    now[index(Action::Down)] = b[GLFW_GAMEPAD_BUTTON_DPAD_DOWN] || stickHeld[3];
    now[index(Action::Jump)] = b[GLFW_GAMEPAD_BUTTON_A];
    now[index(Action::PadBack)] = b[GLFW_GAMEPAD_BUTTON_B];
    now[index(Action::PadStart)] = b[GLFW_GAMEPAD_BUTTON_START];

    for (int a = 0; a < kActionCount; ++a) {
        const bool was = padHeld[a];
        padHeld[a] = now[a];
        if (now[a] && !was) {
            padWithoutTap[a] = false;
            press(a, time);
        }
        if (!now[a] && was) {
            if (padWithoutTap[a]) {
                padWithoutTap[a] = false;
                held[a] = stillDown(a);
            } else {
                release(a);
            }
        }
    }
}

void Input::interrupt() {
    held.fill(false);
    keysDown = 0;
    keysWithoutTap = 0;
    // The pad's controls are let go as well; one still held when the focus
    // comes back counts as a new press.
    GamepadState none;
    applyGamepad(none, 0.0);
    interrupted = true;
}

bool Input::takeInterruption() {
    bool was = interrupted;
    interrupted = false;
    return was;
}

namespace {

WindowEvents& eventsOf(GLFWwindow* window) { return *static_cast<WindowEvents*>(glfwGetWindowUserPointer(window)); }

void keyCallback(GLFWwindow* window, int key, int, int action, int mods) {
    eventsOf(window).key(key, action, mods, glfwGetTime());
}

void focusCallback(GLFWwindow* window, int focused) { eventsOf(window).focus(focused == GLFW_TRUE); }

// A restored window is taken as focused, and a focus event that says
// otherwise follows.
void iconifyCallback(GLFWwindow* window, int iconified) { eventsOf(window).focus(iconified != GLFW_TRUE); }

}  // namespace

void WindowEvents::attach(GLFWwindow* window) {
    glfwSetWindowUserPointer(window, this);
    glfwSetKeyCallback(window, keyCallback);
    glfwSetWindowFocusCallback(window, focusCallback);
    glfwSetWindowIconifyCallback(window, iconifyCallback);
}

void WindowEvents::key(int key, int action, int mods, double time) {
    // M works on every screen, paused or not, and is no action of the table.
    if (key == GLFW_KEY_M) {
        if (action == GLFW_PRESS) ++commands.muteToggles;
        return;
    }
    // F11 and Alt+Enter ask for the switch between the window and
    // fullscreen, on every screen. An Enter that went down with Alt is no
    // Jump: neither its press nor its release (Alt may go up first) reaches
    // the table, so it never confirms a menu entry or resumes a pause.
    if (key == GLFW_KEY_F11) {
        if (action == GLFW_PRESS) ++commands.displayToggles;
        return;
    }
    if (key == GLFW_KEY_ENTER) {
        if (action == GLFW_PRESS) {
            enterWithAlt = (mods & GLFW_MOD_ALT) != 0;
            if (enterWithAlt) {
                ++commands.displayToggles;
                return;
            }
        } else if (enterWithAlt) {
            if (action == GLFW_RELEASE) enterWithAlt = false;
            return;
        }
    }
    // The options page waits for the next key of any kind, and Escape
    // always leaves it, whatever it is bound to.
    if (action == GLFW_PRESS) {
        if (commands.pressedKey < 0) commands.pressedKey = key;
        if (key == GLFW_KEY_ESCAPE) ++commands.escapes;
    } else if (action == GLFW_RELEASE && key == commands.pressedKey) {
        commands.pressedKeyUp = true;
    }
    if (input.actionOfKey(key) < 0) return;
    if (action == GLFW_PRESS) {
        input.pressKey(key, time);
    } else if (action == GLFW_RELEASE) {
        // GLFW lets go of every held key right after the focus goes: those
        // releases are no taps (a Jump tap would end the pause at once).
        if (input.focused) {
            input.releaseKey(key);
        } else {
            input.letGoKey(key);
        }
    }
}

void WindowEvents::focus(bool focused) {
    input.focused = focused;
    if (!input.focused) input.interrupt();
}

FrameCommands WindowEvents::takeCommands() {
    const FrameCommands taken = commands;
    commands = {};
    return taken;
}

GamepadState readGamepads() {
    GamepadState merged;
    for (int jid = GLFW_JOYSTICK_1; jid <= GLFW_JOYSTICK_LAST; ++jid) {
        GLFWgamepadstate state;
        // Pads without a mapping, and pads that go away between the two
        // calls, give GLFW_FALSE here: they are simply not read.
        if (!glfwJoystickIsGamepad(jid) || !glfwGetGamepadState(jid, &state)) continue;
        merged.connected = true;
        for (std::size_t i = 0; i < merged.buttons.size(); ++i) {
            merged.buttons[i] = merged.buttons[i] || state.buttons[i] == GLFW_PRESS;
        }
        for (std::size_t i = 0; i < merged.axes.size(); ++i) {
            if (std::fabs(state.axes[i]) > std::fabs(merged.axes[i])) merged.axes[i] = state.axes[i];
        }
    }
    return merged;
}

void pollGamepads(Input& input, UnmappedPads& pads, double time) {
    reportUnmappedPads(pads);
    input.applyGamepad(input.focused ? readGamepads() : GamepadState{}, time);
}
