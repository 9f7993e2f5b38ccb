// Feeds arbitrary bytes to the run file's reader, and re-runs what it
// accepts. A file the reader accepts must be one the writer makes: written
// again it gives the same bytes. Anything else (a sanitizer report, an
// exception, an abort) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "sim/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const DecodedRecording decoded = decodeRecording(bytes);
    if (!decoded.ok()) {
        if (decoded.problem.empty()) std::abort();
        return 0;
    }
    const std::vector<std::uint8_t> again = encodeRecording(decoded.recording);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    const Verification verdict = verifyRecording(bytes);
    if (verdict.ok != (verdict.problem.empty() && verdict.reached == verdict.recorded)) std::abort();
    return 0;
}
