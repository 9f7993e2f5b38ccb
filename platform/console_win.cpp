#include "platform/console.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// A handle the program was given: redirected to a file or a pipe, or a
// console it inherited.
bool given(DWORD stream) {
    HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

std::wstring wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    out.pop_back();
    return out;
}

}  // namespace

namespace Console {

bool reachStandardStreams() {
    const bool out = given(STD_OUTPUT_HANDLE);
    const bool err = given(STD_ERROR_HANDLE);
    if (out && err) return true;
    // Started from cmd or PowerShell without redirection: a GUI program gets
    // no handles, but may write to its parent's console. The prompt has
    // already come back by then, so the text appears after it.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    if (!out && std::freopen("CONOUT$", "w", stdout) == nullptr) return false;
    if (!err && std::freopen("CONOUT$", "w", stderr) == nullptr) return false;
    return true;
}

void showMessage(const std::string& title, const std::string& text, bool error) {
    MessageBoxW(nullptr, wide(text).c_str(), wide(title).c_str(),
                MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

void ignoreBrokenPipes() {}

}  // namespace Console
