#include "game/highscore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "orvo3d/log.h"
#include "platform/cipher.h"
#include "platform/userstore.h"

namespace {

// The store's key for the game and the maker's key above it.
constexpr const char* kMakerKey = "Orvo";
constexpr const char* kProductName = "Vimbrot";
constexpr const char* kProductKey = "Orvo/Vimbrot";
// Written as "Data", read as "DATA": value names are case-insensitive.
constexpr const char* kWriteName = "Data";
constexpr const char* kReadName = "DATA";

constexpr const char* kPlaintextFormat = "VIMBROT_DATA_STRUCT_FOR_HIGHSCORE::::%lld";
constexpr std::size_t kPrefixLength = 37;

// The RC4 key is the MD5 digest of these 16 characters (without their NUL).
constexpr char kKeyText[] = "Rm4x#275816pka=7";
static_assert(sizeof kKeyText - 1 == 16);

// Every buffer of the store and the cipher is this size.
constexpr std::size_t kBufferSize = 1000;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A value that cannot be read, or is damaged, is reported when the reader
// first sees it (or when the reason changes), not at every read. An empty
// path means the value read fine or is not there.
void reportProblem(HighScore::ReadReport& report, const std::string& path, int error, const std::string& damage,
                   std::int64_t readsAs) {
    std::lock_guard lock(report.mutex);
    if (path == report.path && error == report.error && damage == report.damage) return;
    report.path = path;
    report.error = error;
    report.damage = damage;
    if (path.empty()) return;
    if (!damage.empty()) {
        Logger::error("game/highscore", __LINE__,
                      "The best score in %s is damaged: %s; it reads as %lld until a better score replaces it",
                      path.c_str(), damage.c_str(), static_cast<long long>(readsAs));
        return;
    }
    Logger::error("game/highscore", __LINE__, "Cannot read the best score from %s: %s", path.c_str(),
                  UserStore::failureText(error).c_str());
}

void reportUnreadable(HighScore::ReadReport& report, const std::string& path, int error) {
    reportProblem(report, path, error, "", 0);
}

// The game's key and the maker's key above it, as a first save makes them.
UserStore::Status createProductKey() {
    UserStore::Status made = UserStore::Status::Ok;
    if (UserStore::openKey(kMakerKey) == UserStore::Status::NotFound) made = UserStore::createKey("", kMakerKey);
    if (made == UserStore::Status::Ok) made = UserStore::createKey(kMakerKey, kProductName);
    return made;
}

bool isStoredHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // anything else, lower-case letters included
}

// Runs the cipher over the first n bytes of the work buffer; the steps that
// failed on the way are recorded here, in the order they ran.
bool applyCipher(std::uint8_t* work, std::size_t n, bool encrypt) {
    const ScoreCipher::Result result =
        ScoreCipher::apply({kKeyText, sizeof kKeyText - 1}, work, n, kBufferSize, encrypt);
    for (const char* step : result.failedSteps) Logger::error("game/highscore", __LINE__, "%s", step);
    return result.applied;
}

}  // namespace

namespace HighScore {

std::string encryptToHex(const char* plaintext) {
    if (plaintext == nullptr) plaintext = "";
    // The work buffer holds at most 1000 bytes; longer text is cut there.
    const std::size_t n = strnlen(plaintext, kBufferSize);
    std::uint8_t work[kBufferSize] = {};
    std::memcpy(work, plaintext, n);
    // A failed cipher leaves the plaintext in the buffer, so it is stored
    // as hex of the plaintext, which a load of the same kind reads back.
    const bool encrypted = applyCipher(work, n, true);

    if (!encrypted) Logger::error("game/highscore", __LINE__, "Failed to encrypt");
    std::string hex(2 * n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        hex[2 * i] = kHexDigits[work[i] / 16];
        hex[2 * i + 1] = kHexDigits[work[i] % 16];
    }
    return hex;
}

std::string decryptFromHex(const char* hex) {
    if (hex == nullptr) hex = "";
    // At most 1000 bytes fit the work buffer: hex beyond 2000 characters is ignored.
    const std::size_t n = strnlen(hex, 2 * kBufferSize) / 2;
    std::uint8_t work[kBufferSize] = {};
    for (std::size_t i = 0; i < n; ++i) {
        work[i] = static_cast<std::uint8_t>(16 * hexValue(hex[2 * i]) + hexValue(hex[2 * i + 1]));
    }
    // A failed cipher leaves the decoded bytes, which are parsed as they are.
    const bool decrypted = applyCipher(work, n, false);

    if (!decrypted) Logger::error("game/highscore", __LINE__, "Failed to decrypt");
    return std::string(reinterpret_cast<const char*>(work), n);
}

}  // namespace HighScore

namespace {

// A stored value's text as the stored format reads it: the score, and why
// it is damaged ("" when it is in the form the game writes: upper-case hex
// of the prefix and a number that fits, and nothing else before its NUL).
struct Parsed {
    std::int64_t score = 0;
    std::string damage;
};

Parsed parseValue(const char* hex) {
    Parsed parsed;
    const std::size_t hexLength = std::strlen(hex);
    const std::string text = HighScore::decryptFromHex(hex);
    // The text ends at its first NUL, as the stored C string did; the prefix
    // itself is not compared, only the number after it counts.
    const char* number = text.c_str() + kPrefixLength;
    char* end = nullptr;
    bool outOfRange = false;
    if (std::strlen(text.c_str()) > kPrefixLength) {
        errno = 0;
        parsed.score = std::strtoll(number, &end, 10);
        // The largest score would never be beaten again: such a value reads
        // as no score at all.
        outOfRange = errno == ERANGE;
        if (outOfRange) parsed.score = 0;
    }
    if (hexLength == 0) {
        parsed.damage = "it is empty";
    } else if (hexLength % 2 != 0 || !std::all_of(hex, hex + hexLength, isStoredHexDigit)) {
        parsed.damage = "it is not the upper-case hexadecimal the game writes";
    } else if (outOfRange) {
        parsed.damage = "its number is out of range";
    } else if (end == nullptr || end == number || *end != '\0' || std::strlen(text.c_str()) != text.size()) {
        parsed.damage = "it does not decrypt to the text the game writes";
    }
    return parsed;
}

// The stored best, as the store holds it now; `unreadable` tells a value
// that is there but cannot be read.
std::int64_t readStored(HighScore::ReadReport& report, bool& unreadable) {
    unreadable = false;
    if (UserStore::openKey(kProductKey) == UserStore::Status::NotFound) {
        reportUnreadable(report, "", 0);
        return 0;
    }
    // One byte more than the store may fill, so the text always ends in NUL
    // even when the stored value does not.
    char value[kBufferSize + 1] = {};
    std::size_t size = kBufferSize;
    UserStore::Status status = UserStore::queryValue(kProductKey, kReadName, value, size);
    if (status != UserStore::Status::Ok) {
        // A value that is there but cannot be read is not the same as none:
        // it says so (once per reader) and is kept.
        if (status == UserStore::Status::Failed) {
            unreadable = true;
            reportUnreadable(report, UserStore::valuePath(kProductKey, kWriteName), errno);
        } else {
            reportUnreadable(report, "", 0);
        }
        return 0;
    }
    const Parsed parsed = parseValue(value);
    reportProblem(report, parsed.damage.empty() ? "" : UserStore::valuePath(kProductKey, kWriteName), 0, parsed.damage,
                  parsed.score);
    return parsed.score;
}

std::int64_t readStored(HighScore::ReadReport& report) {
    bool unreadable = false;
    return readStored(report, unreadable);
}

}  // namespace

namespace HighScore {

std::int64_t load(ReadReport& report) { return readStored(report); }

std::int64_t load(ReadReport& report, bool& unreadable) { return readStored(report, unreadable); }

void save(std::int64_t best) {
    using UserStore::Status;
    if (UserStore::openKey(kProductKey) != Status::Ok) {
        if (createProductKey() != Status::Ok) {
            const int why = errno;
            Logger::error("game/highscore", __LINE__, "Failed to save the best score %lld to %s: cannot create %s: %s (errno %d)",
                          static_cast<long long>(best), UserStore::valuePath(kProductKey, kWriteName).c_str(),
                          UserStore::keyPath(kProductKey).c_str(), UserStore::failureText(why).c_str(), why);
            return;
        }
    }
    const std::string path = UserStore::valuePath(kProductKey, kWriteName);

    // A stored value that cannot be read may hold a better score than this
    // one: it is never replaced blindly.
    char value[kBufferSize] = {};
    std::size_t size = sizeof value;
    const Status stored = UserStore::queryValue(kProductKey, kWriteName, value, size);
    if (stored == Status::Failed) {
        const int why = errno;
        Logger::error("game/highscore", __LINE__,
                      "Best score %lld not saved: %s cannot be read: %s (errno %d); it is kept as it is",
                      static_cast<long long>(best), path.c_str(), UserStore::failureText(why).c_str(), why);
        return;
    }

    // A damaged value is replaced, but what it held stays in the log.
    const std::string held = stored == Status::Ok ? std::string(value, strnlen(value, size)) : "";
    const Parsed parsed = parseValue(held.c_str());
    if (stored == Status::Ok && !parsed.damage.empty()) {
        constexpr std::size_t kShown = 200;
        const std::string shown = held.size() > kShown ? held.substr(0, kShown) + "..." : held;
        Logger::error("game/highscore", __LINE__, "Best score %lld replaces the damaged value in %s (%s); it held \"%s\"",
                      static_cast<long long>(best), path.c_str(), parsed.damage.c_str(), shown.c_str());
    }

    char plaintext[kBufferSize] = {};
    std::snprintf(plaintext, sizeof plaintext, kPlaintextFormat, static_cast<long long>(best));
    const std::string hex = encryptToHex(plaintext);
    // The value is the hex and its NUL. A failed write leaves the old value;
    // the game goes on either way.
    if (UserStore::setValue(kProductKey, kWriteName, hex.c_str(), hex.size() + 1) != Status::Ok) {
        const int why = errno;
        Logger::error("game/highscore", __LINE__, "Failed to save the best score %lld to %s: %s (errno %d)",
                      static_cast<long long>(best), path.c_str(), UserStore::failureText(why).c_str(), why);
    }
}

std::int64_t saveIfGreater(std::int64_t score, ReadReport& report) {
    // The best only grows, so a score that does not beat a best read without
    // the lock cannot beat the one under it: most runs end here, and a run
    // that beats nothing never creates the store's folder.
    std::int64_t best = readStored(report);
    if (score <= best) return best;
    // The lock file lives in the key's folder, which a first save creates.
    // A failure here is the save's to report.
    if (UserStore::openKey(kProductKey) == UserStore::Status::NotFound) createProductKey();
    // Without the lock (a read-only folder) the save goes on as it would
    // have: it fails or succeeds, with its own record, on its own.
    UserStore::ValueLock lock(kProductKey, kWriteName);
    best = readStored(report);
    if (score > best) save(score);
    return best;
}

}  // namespace HighScore
