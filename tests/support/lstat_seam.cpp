#include "support/lstat_seam.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace LstatSeam {

void (*afterLstat)(const char* path) = nullptr;

}  // namespace LstatSeam

// The C library's lstat is fstatat without following a last link; calling
// that one does not come back here.
extern "C" int lstat(const char* path, struct stat* info) noexcept {
    const int result = ::fstatat(AT_FDCWD, path, info, AT_SYMLINK_NOFOLLOW);
    if (LstatSeam::afterLstat != nullptr) {
        const int error = errno;
        LstatSeam::afterLstat(path);
        errno = error;
    }
    return result;
}
