#pragma once
// Where the command line's answers (the help, the version, a usage error)
// reach the player. A Linux program writes them on its standard streams. A
// Windows GUI program has none unless it was given some: it writes to the
// console of the program that started it (cmd, PowerShell), and when there is
// none (a double click, a shortcut) shows the text in a message box.

#include <string>

namespace Console {

// Makes the standard output and error reach someone: true when they do
// (given by the caller, redirected, or the parent's console attached), false
// when the answer must be shown instead.
bool reachStandardStreams();

// Shows `text` in a message box titled `title`, as an error or as
// information, and returns once the player closes it. Only called where
// reachStandardStreams() gave false; elsewhere it writes to standard error.
void showMessage(const std::string& title, const std::string& text, bool error);

// A connection whose other end has gone (the X server killed under the game)
// makes the write fail, for its library to report, instead of ending the
// process by a signal. Nothing to do where no such signal exists.
void ignoreBrokenPipes();

}  // namespace Console
