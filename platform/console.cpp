#include "platform/console.h"

#include <csignal>
#include <cstdio>

namespace Console {

// A Linux program always has its standard streams; where they lead is the
// caller's choice.
bool reachStandardStreams() { return true; }

void showMessage(const std::string&, const std::string& text, bool) { std::fputs(text.c_str(), stderr); }

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace Console
