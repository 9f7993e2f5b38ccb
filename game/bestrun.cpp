/*
 * Loads, saves and reads run files on top of DataFiles and the recording codec. load reads
 * best.run, decodes it and re-runs it, and hands back the recording only when the re-run has no
 * problem, reaches the given best and was recorded on kTrackSeed; every refusal but a missing file
 * is one ERROR record. save writes best.run and logs a failure. readRunFile reads any path in 64
 * KiB chunks and refuses anything over kMaxRecordingBytes.
 */
#include "game/bestrun.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "orvo3d/log.h"
#include "platform/datafiles.h"

namespace {

constexpr const char* kModule = "game/bestrun";

}  // namespace

namespace BestRun {

std::shared_ptr<const Recording> load(std::int64_t best) {
    // No folder known (no HOME): no best run, as there is no best score.
    if (DataFiles::folder().empty()) return nullptr;
    std::vector<std::uint8_t> bytes;
    // The read is capped at kMaxRecordingBytes, so an oversized best.run is refused rather than
    // loaded whole.
    const UserStore::Status status = DataFiles::read(kFileName, bytes, kMaxRecordingBytes);
    const std::string path = DataFiles::path(kFileName);
    if (status == UserStore::Status::NotFound) return nullptr;
    if (status != UserStore::Status::Ok) {
        Logger::error(kModule, __LINE__, "The best run %s cannot be read (%s); there is no ghost", path.c_str(),
                      DataFiles::failureText(errno).c_str());
        return nullptr;
    }
    DecodedRecording decoded = decodeRecording(bytes);
    if (!decoded.ok()) {
        Logger::error(kModule, __LINE__, "The best run %s is not used (%s); there is no ghost", path.c_str(),
                      decoded.problem.c_str());
        return nullptr;
    }
    const Rerun again = rerun(decoded.recording);
    // The ghost must prove the stored best: a re-run of 1200 against a best of 1500 is refused
    // even though the file decoded.
    if (!again.problem.empty() || again.score != best || decoded.recording.seed != kTrackSeed) {
        // The reason names the first failing check in this order: the re-run's own problem, then a
        // foreign seed, then the score mismatch.
        const std::string why = !again.problem.empty() ? again.problem
                                : decoded.recording.seed != kTrackSeed
                                    ? "it is a run of another road"
                                    : "its re-run reaches " + std::to_string(again.score) + ", the best score is " +
                                          std::to_string(best);
        Logger::error(kModule, __LINE__, "The best run %s is not used (%s); there is no ghost", path.c_str(),
                      why.c_str());
        return nullptr;
    }
    return std::make_shared<const Recording>(std::move(decoded.recording));
}

bool save(std::span<const std::uint8_t> bytes) {
    if (DataFiles::write(kFileName, bytes) == UserStore::Status::Ok) return true;
    // errno is taken at once, before path() and failureText could change it.
    const int why = errno;
    Logger::error(kModule, __LINE__, "Failed to save the best run to %s: %s (the best score is kept)",
                  DataFiles::path(kFileName).c_str(), DataFiles::failureText(why).c_str());
    return false;
}

bool readRunFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // One byte past the largest run file tells a file that is too large
    // without reading all of it.
    bytes.clear();
    std::vector<char> chunk(1 << 16);
    // The loop stops as soon as the size passes the limit, so at most kMaxRecordingBytes plus one
    // 64 KiB chunk is ever held.
    while (in && bytes.size() <= kMaxRecordingBytes) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        bytes.insert(bytes.end(), chunk.data(), chunk.data() + in.gcount());
    }
    // A short last read sets eof and fail, which only ends the loop; bad() alone marks a real read
    // error.
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    if (bytes.size() > kMaxRecordingBytes) {
        error = path + " is larger than any run file (" + std::to_string(kMaxRecordingBytes) + " bytes at most)";
        return false;
    }
    return true;
}

}  // namespace BestRun
