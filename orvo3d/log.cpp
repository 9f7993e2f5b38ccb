#include "orvo3d/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/files.h"

namespace {

constexpr const char* kLogName = "message.log";
constexpr const char* kLogPath = "./message.log";
constexpr std::size_t kTimeBuffer = 255;
constexpr std::size_t kTextBuffer = 2047;

bool infoSuppressed = false;

// The file records go to: message.log in the working folder, until that
// cannot be written and a fallback folder was given; then the one there.
// Threads write records too, so the choice is made under the lock.
std::mutex logMutex;
std::string logPath = kLogPath;
std::string fallbackFolder;
bool movedToFallback = false;
bool unusableReported = false;

// Where this thread's records go instead of the file, while held.
thread_local std::vector<std::string>* heldRecords = nullptr;

const char* reasonText(int why) { return why == Files::kNotRegular ? "not a regular file" : std::strerror(why); }

// A log that cannot be written must not stop the game: the record goes to
// standard error instead, and the first such failure says why, once.
void reportUnusableLog(int why) {
    if (unusableReported) return;
    unusableReported = true;
    std::fprintf(stderr, "vimbrot: cannot write message.log (%s); records go to standard error\n", reasonText(why));
}

void formatLocalTime(char* out, std::size_t size, const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (std::strftime(out, size, format, &local) == 0) out[0] = '\0';
}

std::string formatRecord(const char* level, const char* file, int line, const char* format, std::va_list args) {
    char time[kTimeBuffer];
    formatLocalTime(time, sizeof time, "%Y-%m-%d %H:%M:%S");

    char formatted[kTextBuffer];
    std::vsnprintf(formatted, sizeof formatted, format, args);
    const std::string message = Logger::escapeControls(formatted, true);

    // The finished message goes in as an argument, so percent signs it
    // carries are never interpreted again.
    char record[kTextBuffer];
    int length =
        std::snprintf(record, sizeof record, "%s (%s)\n => %s:%d\n%s\n\n", level, time, file, line, message.c_str());
    // An over-long record is cut short but keeps its closing blank line, so
    // the record after it still starts on a line of its own.
    if (length >= static_cast<int>(sizeof record)) {
        record[sizeof record - 3] = '\n';
        record[sizeof record - 2] = '\n';
    }
    return record;
}

std::string makeRecord(const char* level, const char* file, int line, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string record = formatRecord(level, file, line, format, args);
    va_end(args);
    return record;
}

// Once the working folder's log has failed (why), the log moves to the
// fallback folder for the rest of the run, and its first record there says
// why, so a player who finds it there knows. False when there is no
// fallback or it cannot be made; logMutex is held.
bool moveToFallback(int why) {
    if (movedToFallback || fallbackFolder.empty()) return false;
    movedToFallback = true;
    if (!Files::makeFolders(fallbackFolder)) return false;
    logPath = fallbackFolder + Files::pathSeparator() + kLogName;
    const std::string note = makeRecord("ERROR", "orvo3d/log", __LINE__,
                                        "%s cannot be written in the folder the game started in (%s); the log is kept here",
                                        kLogName, reasonText(why));
    return Files::append(logPath.c_str(), note.data(), note.size());
}

void append(const std::string& text) {
    if (heldRecords != nullptr) {
        heldRecords->push_back(text);
        return;
    }
    // The log is opened per write, so the file is complete after every
    // record even when the process dies right after it. Only a regular file
    // named message.log itself is written: a link could make the game
    // append to a file elsewhere, and a FIFO would freeze it.
    std::lock_guard lock(logMutex);
    if (Files::append(logPath.c_str(), text.data(), text.size())) return;
    int why = errno;
    if (moveToFallback(why)) {
        if (Files::append(logPath.c_str(), text.data(), text.size())) return;
        why = errno;
    }
    reportUnusableLog(why);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void writeRecord(const char* level, const char* file, int line, const char* format, std::va_list args) {
    append(formatRecord(level, file, line, format, args));
}

}  // namespace

namespace Logger {

std::string escapeControls(std::string_view text, bool keepLineBreaks) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool lineBreak = byte == '\n' || byte == '\t';
        if ((byte < 0x20 && !(keepLineBreaks && lineBreak)) || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

void init(bool verbose, std::string fallback) {
    {
        std::lock_guard lock(logMutex);
        logPath = kLogPath;
        fallbackFolder = std::move(fallback);
        movedToFallback = false;
        unusableReported = false;
    }
    infoSuppressed = !verbose;
    if (!verbose) return;
    char line[kTimeBuffer];
    formatLocalTime(line, sizeof line, "================== Started %Y-%m-%d %H:%M:%S ==================\n");
    append("=================================================================\n");
    append(line);
    append("=================================================================\n\n");
}

void error(const char* file, int line, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    writeRecord("ERROR", file, line, format, args);
    va_end(args);
}

void info(const char* file, int line, const char* format, ...) {
    if (infoSuppressed) return;
    std::va_list args;
    va_start(args, format);
    writeRecord("INFO", file, line, format, args);
    va_end(args);
}

void clear() {
    // Never through a link: F12 must not empty a file elsewhere.
    std::lock_guard lock(logMutex);
    if (Files::clear(logPath.c_str())) return;
    int why = errno;
    if (moveToFallback(why)) {
        if (Files::clear(logPath.c_str())) return;
        why = errno;
    }
    reportUnusableLog(why);
}

std::string path() {
    std::lock_guard lock(logMutex);
    return logPath;
}

HoldRecords::HoldRecords(std::vector<std::string>& records) : previous(heldRecords) { heldRecords = &records; }

HoldRecords::~HoldRecords() { heldRecords = previous; }

void writeHeldRecords(const std::vector<std::string>& records) {
    for (const std::string& record : records) append(record);
}

}  // namespace Logger

namespace Orvo3D {

LoggedException::LoggedException(const char* file, int line, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    writeRecord("ERROR", file, line, format, args);
    va_end(args);
}

// The exception carries no message of its own; the log record has it.
const char* LoggedException::what() const noexcept { return "Unknown exception"; }

}  // namespace Orvo3D
