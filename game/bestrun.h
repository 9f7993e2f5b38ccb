#pragma once
// The best run's recording, kept as best.run beside the best score (see
// DataFiles for where): saved by the best score's worker when a run beats
// the best, read at start and used only when its re-run reaches the stored
// best. Losing or damaging it never touches the best score.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sim/recording.h"

namespace BestRun {

inline constexpr const char* kFileName = "best.run";

// The recording of the best run, when there is a usable one: it reads, and
// re-run it reaches `best`. A file that is there but not used is one record
// saying why; no file is none and says nothing.
std::shared_ptr<const Recording> load(std::int64_t best);

// Replaces best.run with the run file `bytes`; false, with one ERROR
// record, when it cannot.
bool save(std::span<const std::uint8_t> bytes);

// Reads a run file from any path (the command line's), never more than a
// run file may hold; false with one line in `error` when it cannot.
bool readRunFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace BestRun
