#pragma once
// A run kept as what went into it: the road's seed and the phase of its
// update count, then per simulation step the step's time and the input the
// step saw. Re-running those steps through stepRun on a new road and ship
// gives the run again bit for bit, so a recording proves its own score. The
// file form (README.md, "The run file") is small, versioned and checksummed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/input.h"
#include "sim/player.h"
#include "sim/road.h"

// The file form's version. A change of the simulation that changes where a
// recorded run goes must raise it: older files are then refused, never
// re-run into another result.
constexpr std::uint32_t kRecordingVersion = 1;

// The eight bytes a run file starts with: a name, then CR LF and ^Z so that
// a copy that mangled line ends or text is seen at once.
inline constexpr unsigned char kRecordingMagic[8] = {'V', 'B', 'R', 'U', 'N', 0x0D, 0x0A, 0x1A};

// Header (magic, version, seed, phase, step count) and trailer (score, CRC).
constexpr std::size_t kRecordingHeaderBytes = 24;
constexpr std::size_t kRecordingTrailerBytes = 12;
constexpr std::size_t kRecordedStepBytes = 8;
// About five hours of play at the frame loop's pace: a longer claim is a
// damaged or forged file, and a reader never allocates more than this.
constexpr std::uint32_t kMaxRecordedSteps = 1u << 20;
constexpr std::size_t kMaxRecordingBytes =
    kRecordingHeaderBytes + kRecordedStepBytes * kMaxRecordedSteps + kRecordingTrailerBytes;

// The longest step the frame loop makes (its clamp after a stall). A longer
// one was never recorded, and would let a forged file fly past the road's
// generation in one step.
constexpr float kMaxRecordedDt = static_cast<float>(1.0 / 30.0);

// One step as kept: its time and its input packed into one word. Bits 0-8
// are the held actions (bit n is Action n), bits 9-17 the tapped ones, bits
// 18-19 the later of Left and Right (0 none, 1 Left, 2 Right); the rest are 0.
struct RecordedStep {
    float dt = 0.0f;
    std::uint32_t input = 0;
    bool operator==(const RecordedStep&) const = default;
};

std::uint32_t packInput(const InputSnapshot& input);
// The snapshot the step saw (nothing taken yet). A word with bits the
// packing never sets unpacks them as nothing; decodeRecording refuses it.
InputSnapshot unpackInput(std::uint32_t word);

struct Recording {
    std::uint32_t seed = kTrackSeed;
    // The road's update count when the run began (Road(seed, updates)).
    std::uint32_t updates = 0;
    std::vector<RecordedStep> steps;
    // The score the recording game saw at the end of the run.
    std::int64_t score = 0;
    bool operator==(const Recording&) const = default;
};

// The file form; the recording must hold at most kMaxRecordedSteps steps.
std::vector<std::uint8_t> encodeRecording(const Recording& recording);

// Why a file is refused.
enum class RecordingFault : int {
    None = 0,
    Truncated,     // shorter than its header says
    NotARun,       // no run file's magic
    OtherVersion,  // another version of the file form
    TooLong,       // more steps than kMaxRecordedSteps, or bytes after the end
    Checksum,      // the CRC-32 does not match: damaged
    BadStep,       // a step's time or input no game makes
    BadScore,      // a negative recorded score
};

struct DecodedRecording {
    Recording recording;
    RecordingFault fault = RecordingFault::None;
    // One line saying what is wrong, for the log or a terminal; empty when
    // nothing is.
    std::string problem;
    // The version the file claims (0 when it has none).
    std::uint32_t version = 0;
    bool ok() const { return fault == RecordingFault::None; }
};

// Reads the file form. Never reads outside `bytes`, never allocates more
// than the steps the (size-checked) file holds.
DecodedRecording decodeRecording(std::span<const std::uint8_t> bytes);

// CRC-32 as zlib and PNG compute it (reflected polynomial 0xEDB88320,
// initial value and final XOR 0xFFFFFFFF). `crc` carries on an earlier part.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// A recorded run stepped again on a road and ship of its own, as far as
// asked: the ghost beside a run, the run watched, and the verification.
class RecordedRun {
public:
    // The road Road(seed, updates) and a new ship; no step taken. The
    // recording must outlive this.
    explicit RecordedRun(const Recording& recording);

    // The next recorded step through stepRun; false when none is left.
    bool step();
    // Steps on while the next step ends no later than `time` on the ship's
    // clock (Player::time), so that it is where it was at that time of its run.
    void catchUp(float time);

    bool finished() const { return next == recording->steps.size(); }
    // A step taken so far ended the run (a RunEnded event): endStep.
    bool ended() const { return endStep != kNoEnd; }
    std::int64_t score() const { return ship.score(); }

    static constexpr std::size_t kNoEnd = static_cast<std::size_t>(-1);

    const Recording* recording;
    Road road;
    Player ship;
    std::size_t next = 0;
    std::size_t endStep = kNoEnd;
};

// The whole recording re-run: the score it reaches, and whether it is a run
// the game could have recorded (no step after the one that ended the run).
struct Rerun {
    std::int64_t score = 0;
    bool ended = false;
    std::string problem;  // empty, or why the steps are not a game's run
};
Rerun rerun(const Recording& recording);

// The verdict on a file: decoded, re-run, and its recorded score reached.
struct Verification {
    bool ok = false;
    bool reran = false;  // the file read well and its steps were re-run
    std::int64_t reached = 0;
    std::int64_t recorded = 0;
    std::string problem;  // one line when not ok
};
Verification verifyRecording(std::span<const std::uint8_t> bytes);

// Records a run as it is played: start, then each step stepRun takes, then
// finish with the score. Room for kReservedSteps is taken once, up front,
// and kept across runs, so that recording allocates nothing per step (a run
// longer than that grows the room by doubling, a handful of times an hour).
// Past kMaxRecordedSteps a run is no longer recorded (full()).
class Recorder {
public:
    // Fifteen minutes at the frame loop's pace.
    static constexpr std::size_t kReservedSteps = 60 * 60 * 15;

    Recorder();
    void start(std::uint32_t seed, std::uint32_t updates);
    void record(float dt, const InputSnapshot& input) {
        if (run.steps.size() < kMaxRecordedSteps) {
            run.steps.push_back({dt, packInput(input)});
        } else {
            overflowed = true;
        }
    }
    void finish(std::int64_t score) { run.score = score; }

    const Recording& recording() const { return run; }
    bool full() const { return overflowed; }

private:
    Recording run;
    bool overflowed = false;
};
