/*
 * Packs each step's input into one word, writes a recording as little-endian bytes with a CRC-32
 * trailer, and reads such bytes back through checks that each name one fault. A Recorder gathers
 * steps while a run is played, and encodeRecording turns the result into the file form.
 * decodeRecording, rerun and verifyRecording take that form back, step it again through
 * RecordedRun on a fresh road and ship, and compare the reached score with the stored one. The
 * layout encodeRecording writes and the offsets decodeRecording reads must change together.
 */
#include "sim/recording.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// With k actions, held ones take bits 0 to k-1, tapped ones bits k to 2k-1, and the later of Left
// and Right the two bits from 2k; kUsedBits covers all 2k+2, so any bit above it marks an input no
// packing made.
constexpr std::uint32_t kActionMask = (1u << kActionCount) - 1u;
constexpr int kTappedShift = kActionCount;
constexpr int kLaterShift = 2 * kActionCount;
constexpr std::uint32_t kUsedBits = (1u << (kLaterShift + 2)) - 1u;

std::uint32_t actionBits(const std::array<bool, kActionCount>& actions) {
    std::uint32_t bits = 0;
    for (int i = 0; i < kActionCount; ++i) {
        if (actions[static_cast<std::size_t>(i)]) bits |= 1u << i;
    }
    return bits;
}

void setActions(std::array<bool, kActionCount>& actions, std::uint32_t bits) {
    for (int i = 0; i < kActionCount; ++i) actions[static_cast<std::size_t>(i)] = ((bits >> i) & 1u) != 0;
}

// Least significant byte first: 0x01020304 is written as 04 03 02 01, whatever the machine's byte
// order.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// No bounds check of its own: decodeRecording reads only after checking that the length covers at
// + 4.
std::uint32_t get32(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
    return value;
}

std::uint64_t get64(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint64_t>(get32(bytes, at)) | static_cast<std::uint64_t>(get32(bytes, at + 4)) << 32;
}

// Built at compile time: entry n is the byte n put through eight rounds of the reflected CRC step.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

DecodedRecording refuse(RecordingFault fault, std::string problem, std::uint32_t version = 0) {
    DecodedRecording decoded;
    decoded.fault = fault;
    decoded.problem = std::move(problem);
    decoded.version = version;
    return decoded;
}

}  // namespace

// A laterOfLeftRight that is neither Left nor Right packs as 0.
std::uint32_t packInput(const InputSnapshot& input) {
    std::uint32_t later = 0;
    if (input.laterOfLeftRight == Action::Left) later = 1;
    if (input.laterOfLeftRight == Action::Right) later = 2;
    return actionBits(input.held) | actionBits(input.tapped) << kTappedShift | later << kLaterShift;
}

InputSnapshot unpackInput(std::uint32_t word) {
    InputSnapshot input;
    setActions(input.held, word & kActionMask);
    setActions(input.tapped, (word >> kTappedShift) & kActionMask);
    // The value 3 is never packed and unpacks here as neither; decodeRecording refuses words that
    // hold it.
    const std::uint32_t later = (word >> kLaterShift) & 3u;
    if (later == 1) input.laterOfLeftRight = Action::Left;
    if (later == 2) input.laterOfLeftRight = Action::Right;
    return input;
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    // Inverting on entry and on exit lets one call's result be passed as crc to the next: crc32(b,
    // crc32(a)) is the CRC of a followed by b, and the default 0 starts afresh.
    crc = ~crc;
    for (std::uint8_t b : bytes) crc = kCrcTable[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

std::vector<std::uint8_t> encodeRecording(const Recording& recording) {
    // Reserves the exact final size: 24 header bytes, 8 per step and 12 trailer bytes, so two
    // steps make 52.
    std::vector<std::uint8_t> out(std::begin(kRecordingMagic), std::end(kRecordingMagic));
    out.reserve(kRecordingHeaderBytes + kRecordedStepBytes * recording.steps.size() + kRecordingTrailerBytes);
    put32(out, kRecordingVersion);
    put32(out, recording.seed);
    put32(out, recording.updates);
    put32(out, static_cast<std::uint32_t>(recording.steps.size()));
    for (const RecordedStep& step : recording.steps) {
        // The time is kept as its raw float bits, so the re-run steps with the very same value.
        put32(out, std::bit_cast<std::uint32_t>(step.dt));
        put32(out, step.input);
    }
    put64(out, static_cast<std::uint64_t>(recording.score));
    put32(out, crc32(out));
    return out;
}

DecodedRecording decodeRecording(std::span<const std::uint8_t> bytes) {
    // The magic and the version first: a file of another version may be
    // laid out otherwise, and is named as such rather than as damaged.
    if (bytes.size() < sizeof kRecordingMagic ||
        std::memcmp(bytes.data(), kRecordingMagic, sizeof kRecordingMagic) != 0) {
        // Bytes that are a proper beginning of the magic are a cut file, not another kind of file.
        const bool cut = !bytes.empty() && bytes.size() < sizeof kRecordingMagic &&
                         std::memcmp(bytes.data(), kRecordingMagic, bytes.size()) == 0;
        if (cut) return refuse(RecordingFault::Truncated, "truncated: it ends within the magic");
        return refuse(RecordingFault::NotARun, bytes.empty() ? "not a run file: it is empty"
                                                             : "not a run file: the magic is wrong");
    }
    // Twelve bytes hold the magic and the version, enough to read the version at offset 8.
    if (bytes.size() < 12) return refuse(RecordingFault::Truncated, "truncated: it ends within the header");
    const std::uint32_t version = get32(bytes, 8);
    if (version != kRecordingVersion) {
        return refuse(RecordingFault::OtherVersion,
                      "a run file of version " + std::to_string(version) + "; this game reads version " +
                          std::to_string(kRecordingVersion) + " only",
                      version);
    }
    // At least 36 bytes, so the count at offset 20 and the trailer of an empty run can be read.
    if (bytes.size() < kRecordingHeaderBytes + kRecordingTrailerBytes) {
        return refuse(RecordingFault::Truncated, "truncated: it ends within the header", version);
    }
    const std::uint32_t count = get32(bytes, 20);
    // Checked before the size is computed, so expected stays bounded and the resize below never
    // asks for more than kMaxRecordedSteps steps.
    if (count > kMaxRecordedSteps) {
        return refuse(RecordingFault::TooLong,
                      "it claims " + std::to_string(count) + " steps, more than the " +
                          std::to_string(kMaxRecordedSteps) + " a run file may hold",
                      version);
    }
    // A count of 2 expects 24 + 16 + 12 = 52 bytes, with the score at offset 40 and the CRC at 48.
    const std::size_t expected = kRecordingHeaderBytes + kRecordedStepBytes * count + kRecordingTrailerBytes;
    if (bytes.size() < expected) {
        return refuse(RecordingFault::Truncated,
                      "truncated: " + std::to_string(bytes.size()) + " bytes for the " + std::to_string(expected) +
                          " that " + std::to_string(count) + " steps take",
                      version);
    }
    // Only the exact length is accepted; trailing bytes are refused, not ignored.
    if (bytes.size() > expected) {
        return refuse(RecordingFault::TooLong,
                      std::to_string(bytes.size() - expected) + " bytes after the end of the run", version);
    }
    const std::uint32_t stored = get32(bytes, expected - 4);
    const std::uint32_t computed = crc32(bytes.first(expected - 4));
    if (stored != computed) return refuse(RecordingFault::Checksum, "damaged: its CRC-32 does not match", version);

    DecodedRecording decoded;
    decoded.version = version;
    Recording& run = decoded.recording;
    run.seed = get32(bytes, 12);
    run.updates = get32(bytes, 16);
    run.steps.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = kRecordingHeaderBytes + kRecordedStepBytes * i;
        const float dt = std::bit_cast<float>(get32(bytes, at));
        const std::uint32_t input = get32(bytes, at + 4);
        // The frame loop's steps are never negative nor longer than its clamp.
        if (!(dt >= 0.0f && dt <= kMaxRecordedDt)) {
            return refuse(RecordingFault::BadStep, "step " + std::to_string(i) + " has a time no game steps", version);
        }
        // Bits above the packed ones, or a later-of value of 3, cannot come from packInput.
        if ((input & ~kUsedBits) != 0 || ((input >> kLaterShift) & 3u) == 3u) {
            return refuse(RecordingFault::BadStep, "step " + std::to_string(i) + " has an input no game makes",
                          version);
        }
        run.steps[i] = {dt, input};
    }
    // A stored word with its top bit set turns negative here.
    run.score = static_cast<std::int64_t>(get64(bytes, expected - kRecordingTrailerBytes));
    if (run.score < 0) return refuse(RecordingFault::BadScore, "its recorded score is negative", version);
    return decoded;
}

// Keeps only a pointer, so the recording must outlive the run; the road starts at the recorded
// phase.
RecordedRun::RecordedRun(const Recording& run) : recording(&run), road(run.seed, run.updates) {}

bool RecordedRun::step() {
    if (finished()) return false;
    const RecordedStep& recorded = recording->steps[next];
    const Events events = stepRun(recorded.dt, unpackInput(recorded.input), ship, road);
    // Only the first step that ends the run is kept; later RunEnded events do not move endStep.
    if (endStep == kNoEnd && runEnded(events)) endStep = next;
    ++next;
    return true;
}

// A time before the first step's end takes no step; each call only moves forward.
void RecordedRun::catchUp(float time) {
    // The same float sum the ship's clock makes, so a run re-run beside
    // itself is exactly where it was.
    while (!finished() && ship.time + recording->steps[next].dt <= time) step();
}

Rerun rerun(const Recording& recording) {
    RecordedRun run(recording);
    while (run.step()) {
        // A run that ended with steps still left is not one the game could record; a last step
        // that ends the run is accepted, as finished() then holds.
        if (run.ended() && !run.finished()) {
            Rerun result;
            result.score = run.score();
            result.ended = true;
            result.problem = "the run ends at step " + std::to_string(run.endStep) + " of " +
                             std::to_string(recording.steps.size()) + ", yet more steps follow";
            return result;
        }
    }
    return {run.score(), run.ended(), {}};
}

Verification verifyRecording(std::span<const std::uint8_t> bytes) {
    Verification verdict;
    const DecodedRecording decoded = decodeRecording(bytes);
    if (!decoded.ok()) {
        verdict.problem = decoded.problem;
        return verdict;
    }
    // Set before the seed check, so even a refused road still reports the score the file claims.
    verdict.recorded = decoded.recording.score;
    // A score is a score of the game's own road.
    if (decoded.recording.seed != kTrackSeed) {
        verdict.problem = "recorded on the road of seed " + std::to_string(decoded.recording.seed) +
                          "; the game's road has seed " + std::to_string(kTrackSeed);
        return verdict;
    }
    const Rerun result = rerun(decoded.recording);
    verdict.reran = true;
    verdict.reached = result.score;
    if (!result.problem.empty()) {
        verdict.problem = result.problem;
        return verdict;
    }
    if (result.score != verdict.recorded) {
        verdict.problem = "the re-run reaches " + std::to_string(result.score) + ", the file claims " +
                          std::to_string(verdict.recorded);
        return verdict;
    }
    verdict.ok = true;
    return verdict;
}

// The room is taken once here; start clears the steps without giving it back.
Recorder::Recorder() { run.steps.reserve(kReservedSteps); }

void Recorder::start(std::uint32_t seed, std::uint32_t updates) {
    run.seed = seed;
    run.updates = updates;
    run.score = 0;
    run.steps.clear();  // keeps its room
    // Clearing the flag lets a new run be recorded in full after one that overflowed.
    overflowed = false;
}
