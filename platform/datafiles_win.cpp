// The files live in the user's roaming application data, where a player
// looks for a program's own files; the registry beside them keeps values only.
#include "platform/datafiles.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/settings.h"
#include "platform/storenames.h"

namespace {

// Turns UTF-8 into the UTF-16 the wide Windows calls take; n counts the closing null, which
// pop_back drops, and an ill-formed UTF-8 name gives an empty string.
std::wstring wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, out.data(), n);
    out.pop_back();
    return out;
}

// Sets errno and returns Failed, so the caller can put the failure in words with failureText.
UserStore::Status failWith(int error) {
    errno = error;
    return UserStore::Status::Failed;
}

// Only these Windows codes get their own errno; any other, zero included, is reported as EIO.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        default: return EIO;
    }
}

}  // namespace

namespace DataFiles {

std::string folder() { return configFolder(); }

std::string path(std::string_view name) {
    const std::string where = folder();
    return where.empty() ? where : where + "\\" + std::string(name);
}

// The bytes are cleared first, so every failure leaves them empty.
UserStore::Status read(std::string_view name, std::vector<std::uint8_t>& bytes, std::size_t limit) {
    bytes.clear();
    if (folder().empty() || !UserStore::validName(name)) return failWith(EINVAL);
    HANDLE file = CreateFileW(wide(path(name)).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const int why = errnoOf(GetLastError());
        errno = why;
        // A missing file or folder is NotFound rather than Failed; errno still says ENOENT.
        return why == ENOENT ? UserStore::Status::NotFound : UserStore::Status::Failed;
    }
    LARGE_INTEGER size{};
    int why = 0;
    // Only a disk file is read: a pipe or a device fails with EIO.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        why = EIO;
    } else if (static_cast<std::uint64_t>(size.QuadPart) > limit) {
        why = EFBIG;
    } else {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t got = 0;
        while (got < bytes.size()) {
            DWORD n = 0;
            // ReadFile takes a DWORD count, so the file is read in pieces of at most 1 GiB: a 3
            // GiB file takes three reads.
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - got, 1u << 30));
            if (!ReadFile(file, bytes.data() + got, want, &n, nullptr)) {
                why = errnoOf(GetLastError());
                break;
            }
            // Zero bytes read means the file ended early (it shrank meanwhile); the bytes are cut
            // to what was read.
            if (n == 0) break;
            got += n;
        }
        bytes.resize(got);
    }
    CloseHandle(file);
    if (why != 0) {
        bytes.clear();
        return failWith(why);
    }
    return UserStore::Status::Ok;
}

UserStore::Status write(std::string_view name, std::span<const std::uint8_t> bytes) {
    const std::string where = folder();
    if (where.empty() || !UserStore::validName(name)) return failWith(EINVAL);
    if (!Files::makeFolders(where)) return UserStore::Status::Failed;
    const std::wstring target = wide(path(name));
    // Written and flushed under a temporary name, then moved over the old
    // file in one step: readers see the old bytes or the new.
    const std::wstring temporary = wide(where + "\\." + std::string(name) + ".new");
    // CREATE_ALWAYS empties a temporary left by an earlier failed write, and share mode 0 keeps
    // others out while it is written.
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return failWith(errnoOf(GetLastError()));
    int why = 0;
    std::size_t done = 0;
    while (why == 0 && done < bytes.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        // A write of zero bytes counts as a failure, so the loop cannot spin without progress.
        if (!WriteFile(file, bytes.data() + done, want, &n, nullptr) || n == 0) why = errnoOf(GetLastError());
        done += n;
    }
    // Flushed before the move, so the file that takes the old one's name already has its bytes on
    // disk.
    if (why == 0 && !FlushFileBuffers(file)) why = errnoOf(GetLastError());
    CloseHandle(file);
    if (why == 0 && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = errnoOf(GetLastError());
    }
    if (why != 0) {
        // On any failure the temporary goes and the old file stays as it was.
        DeleteFileW(temporary.c_str());
        return failWith(why);
    }
    return UserStore::Status::Ok;
}

// Words for the errno values this file sets; any other errno gets strerror's text.
std::string failureText(int error) {
    switch (error) {
        case EFBIG: return "it is larger than any file the game writes";
        case EACCES: return "access is denied";
        case EIO: return "the system refused the request";
        default: return std::strerror(error);
    }
}

}  // namespace DataFiles
