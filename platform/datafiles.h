#pragma once
// The game's own per-user files kept beside its best score (the best run's
// recording): on Linux in the store's folder of the game's key,
// $XDG_DATA_HOME/Orvo/Vimbrot; on Windows, whose registry holds values and
// no files, in %APPDATA%\Orvo\Vimbrot. A file is replaced atomically, so a
// crash or a full disk leaves the old file or the new one, never a mix.
// A call that returns Failed leaves errno saying why (see failureText).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/userstore.h"

namespace DataFiles {

// The folder; "" when none is known (no HOME, no APPDATA). It may not exist.
std::string folder();

// The file `name` in the folder, for messages; "" when there is no folder.
std::string path(std::string_view name);

// Reads the whole file into `bytes`. A file larger than `limit` fails with
// EFBIG and nothing larger is ever allocated.
UserStore::Status read(std::string_view name, std::vector<std::uint8_t>& bytes, std::size_t limit);

// Replaces the file (or creates it, and the folder, private where the
// system has such a thing).
UserStore::Status write(std::string_view name, std::span<const std::uint8_t> bytes);

// A failure's errno in words.
std::string failureText(int error);

}  // namespace DataFiles
