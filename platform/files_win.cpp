#include "platform/files.h"

#include <windows.h>
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The C runtime counts in unsigned int: no call asks for more than this.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

// No newline translation, and no handle a child process could inherit.
constexpr int kOpenFlags = _O_BINARY | _O_NOINHERIT;

// A UTF-8 path as the system's wide name; a path that is not UTF-8 gives an
// empty name, which no open accepts.
std::wstring widePath(const char* path) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), n);
    wide.pop_back();  // the terminating NUL
    return wide;
}

std::string utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();
    return out;
}

// Opens `path` for writing (shared: other readers and writers are not locked
// out); anything but a regular file is closed again. Returns -1 with errno
// set when it cannot be used.
int openForWriting(const char* path, int flags) {
    int fd = ::_wopen(widePath(path).c_str(), _O_WRONLY | _O_CREAT | kOpenFlags | flags, _S_IREAD | _S_IWRITE);
    if (fd < 0) return -1;
    struct _stat64 info {};
    if (::_fstat64(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int why = S_ISDIR(info.st_mode) ? EISDIR : Files::kNotRegular;
        ::_close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char* text, std::size_t size) {
    while (size > 0) {
        const auto chunk = static_cast<unsigned>(std::min(size, kMaxChunk));
        int done = ::_write(fd, text, chunk);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        text += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace

namespace Files {

bool append(const char* path, const char* text, std::size_t size) {
    int fd = openForWriting(path, _O_APPEND);
    if (fd < 0) return false;
    const bool written = writeAll(fd, text, size);
    // The write's errno is the answer, not the close's.
    const int why = errno;
    ::_close(fd);
    errno = why;
    return written;
}

bool clear(const char* path) {
    // Truncated only once it is known to be a regular file.
    int fd = openForWriting(path, 0);
    if (fd < 0) return false;
    const errno_t failed = ::_chsize_s(fd, 0);
    ::_close(fd);
    if (failed != 0) errno = failed;
    return failed == 0;
}

unsigned char* read(const char* path, std::size_t& size) {
    int fd = ::_wopen(widePath(path).c_str(), _O_RDONLY | kOpenFlags);
    if (fd < 0) return nullptr;
    struct _stat64 info {};
    if (::_fstat64(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::_close(fd);
        return nullptr;
    }
    auto n = static_cast<std::size_t>(info.st_size);
    auto* buffer = static_cast<unsigned char*>(std::calloc(n + 1, 1));
    if (buffer == nullptr) {
        ::_close(fd);
        return nullptr;
    }
    std::size_t done = 0;
    while (done < n) {
        const auto chunk = static_cast<unsigned>(std::min(n - done, kMaxChunk));
        int got = ::_read(fd, buffer + done, chunk);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    ::_close(fd);
    size = n;
    return buffer;
}

bool makeFolders(const std::string& path) {
    const std::wstring wide = widePath(path.c_str());
    if (wide.empty()) {
        errno = EINVAL;
        return false;
    }
    // Each level in turn. The levels a player cannot make (a drive, a
    // server's share) are there already: only the whole path decides.
    int why = 0;
    for (std::size_t end = wide.find_first_of(L"\\/", 1);; end = wide.find_first_of(L"\\/", end + 1)) {
        const std::wstring level = wide.substr(0, end);
        if (!level.empty() && ::_wmkdir(level.c_str()) != 0 && errno != EEXIST) why = errno;
        if (end == std::wstring::npos) break;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errno = why != 0 ? why : ENOENT;
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::string localDataFolder() {
    wchar_t folder[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        return utf8(folder);
    }
    return {};
}

char pathSeparator() { return '\\'; }

}  // namespace Files
