#include "platform/datafiles.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

// The key whose folder holds the best score: the files go beside it.
constexpr std::string_view kKey = "Orvo/Vimbrot";

}  // namespace

namespace DataFiles {

std::string folder() { return UserStore::keyPath(kKey); }

std::string path(std::string_view name) {
    const std::string where = folder();
    return where.empty() ? where : where + "/" + std::string(name);
}

UserStore::Status read(std::string_view name, std::vector<std::uint8_t>& bytes, std::size_t limit) {
    const std::string where = folder();
    if (where.empty()) {
        errno = EINVAL;
        return UserStore::Status::Failed;
    }
    // The room the file needs, never more than the limit; the read itself
    // says what is wrong with a file that is missing, no regular file, or
    // grew past the room meanwhile.
    struct stat info {};
    std::size_t room = 0;
    if (::lstat(path(name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        if (static_cast<std::uint64_t>(info.st_size) > limit) {
            errno = EFBIG;
            return UserStore::Status::Failed;
        }
        room = static_cast<std::size_t>(info.st_size);
    }
    bytes.resize(room);
    std::size_t size = room;
    const UserStore::Status status = UserStore::readFile(where, name, bytes.data(), size);
    bytes.resize(status == UserStore::Status::Ok ? size : 0);
    return status;
}

UserStore::Status write(std::string_view name, std::span<const std::uint8_t> bytes) {
    // The folders as the best score's save makes them.
    UserStore::Status status = UserStore::createKey("", "Orvo");
    if (status == UserStore::Status::Ok) status = UserStore::createKey("Orvo", "Vimbrot");
    if (status != UserStore::Status::Ok) return status;
    return UserStore::replaceFile(folder(), name, bytes.data(), bytes.size());
}

std::string failureText(int error) { return UserStore::failureText(error); }

}  // namespace DataFiles
