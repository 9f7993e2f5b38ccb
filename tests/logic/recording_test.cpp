// The run file: what it holds byte for byte, what a reader refuses, and the
// re-run that proves a recorded score.
#include "logic/ship_fixture.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "sim/recording.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian 32-bit word: byte at is the lowest. The bytes 04 03 02 01 read back as
// 0x01020304, as the seed check below expects. There is no bounds check, so at + 4 must not pass
// the end.
std::uint32_t read32(const Bytes& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

// The inverse of read32, lowest byte first. It writes over existing bytes and never grows the
// vector.
void write32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// After a hand edit, the checksum a careful forger would write.
void reseal(Bytes& bytes) {
    // The checksum is the file's last four bytes, a CRC-32 of everything before them. Resealing
    // after an edit makes the reader get past the checksum to the fault the edit was meant to
    // cause. Cases that skip it are refused as Checksum instead.
    write32(bytes, bytes.size() - 4, crc32(std::span(bytes).first(bytes.size() - 4)));
}

// Byte offset of step i: the header, then fixed-size steps. By the layout the first test checks, a
// step is its time word followed by its input word, so stepAt(i) + 4 is the input.
std::size_t stepAt(std::size_t i) { return kRecordingHeaderBytes + kRecordedStepBytes * i; }

// A pilot that keeps to the middle of the floor under the ship and holds
// Jump near its far end, with a tap now and then that the ship ignores.
InputSnapshot pilot(const Player& ship, const Road& road, int step) {
    const FloorAim aim = aimAlongFloor(ship, road);
    InputSnapshot input = steeringToward(aim.targetX, ship);
    input.held[InputSnapshot::index(Action::Jump)] = aim.nearFarEnd;
    // Taps Down on every 29th step, step 0 included, so the recording also carries tapped bits
    // through packing.
    if (step % 29 == 0) input.tapped[InputSnapshot::index(Action::Down)] = true;
    return input;
}

// A run as the game plays one: recorded step by step while stepRun takes
// them, with the frame period, a stall now and then and an odd step, until
// the run ends.
Recording playedRun() {
    constexpr std::uint32_t updates = 23;  // partway into the road's cycle of 50
    Recorder recorder;
    // The recorder and the road start from the same seed and update count, so the recording
    // describes exactly the road this ship drives.
    recorder.start(kTrackSeed, updates);
    Road road(kTrackSeed, updates);
    Player ship;
    // The cap on steps bounds the loop if the pilot somehow never ends the run.
    for (int i = 0; i < 100000; ++i) {
        // Every 61st step (i % 61 == 60) is a stall of kSlowDt, and steps with i % 17 == 5 take
        // 0.0123 s; the stall test comes first, so it wins where both hold. For example, i = 60
        // gives kSlowDt, i = 5 gives 0.0123, i = 0 gives kFrameDt.
        const float dt = i % 61 == 60 ? kSlowDt : i % 17 == 5 ? 0.0123f : kFrameDt;
        const InputSnapshot input = pilot(ship, road, i);
        // The step is recorded before stepRun takes it, so the step that ends the run is in the
        // recording too and a rerun reaches the same end.
        recorder.record(dt, input);
        if (runEnded(stepRun(dt, input, ship, road))) break;
    }
    // The score saved is the ship's own, which the rerun and verify checks must reproduce.
    recorder.finish(ship.score());
    return recorder.recording();
}

TEST(RunFile, HoldsItsFieldsLittleEndianWithAChecksumOverAll) {
    Recording run;
    // Each seed byte differs, so its order in the file shows the byte order: 0x04 at byte 12, 0x01
    // at byte 15.
    run.seed = 0x01020304u;
    run.updates = 37;
    // The score has non-zero bits in both halves, so it must come out as two words: low at 48,
    // high at 52.
    run.score = 0x0000000A0B0C0D0Ell;
    InputSnapshot both = holding({Action::Right, Action::Left, Action::Jump});
    both.tapped[InputSnapshot::index(Action::PadStart)] = true;
    // Three steps: a held-and-tapped frame, a zero-length step with no input, and the longest step
    // allowed with Right held.
    run.steps = {{kFrameDt, packInput(both)}, {0.0f, 0u}, {kMaxRecordedDt, packInput(holding({Action::Right}))}};
    const Bytes bytes = encodeRecording(run);

    // 24 header bytes, 8 per step, then 12 trailing bytes: the 8-byte score and the 4-byte
    // checksum.
    ASSERT_EQ(bytes.size(), 24u + 8u * 3u + 12u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), "VBRUN\r\n\x1a", 8));
    EXPECT_EQ(read32(bytes, 8), kRecordingVersion);
    EXPECT_EQ(bytes[12], 0x04);
    EXPECT_EQ(bytes[15], 0x01);
    EXPECT_EQ(read32(bytes, 16), 37u);
    // The header holds the update count at 16 and the step count at 20. Step 0 starts at 24 with
    // the float's raw bits.
    EXPECT_EQ(read32(bytes, 20), 3u);
    EXPECT_EQ(read32(bytes, 24), std::bit_cast<std::uint32_t>(kFrameDt));
    // Held Left (0), Right (1), Jump (4); tapped PadStart (9 + 8); Left later (1 << 18).
    EXPECT_EQ(read32(bytes, 28), 0x1u | 0x2u | 0x10u | (1u << 17) | (1u << 18));
    // Step 2's input word is at 24 + 2 * 8 + 4 = 44.
    EXPECT_EQ(read32(bytes, 44), 0x2u | (2u << 18)) << "Right held, Right later";
    EXPECT_EQ(read32(bytes, 48), 0x0B0C0D0Eu);
    EXPECT_EQ(read32(bytes, 52), 0x0000000Au);
    // The checksum covers all 56 bytes before it, header and score included.
    EXPECT_EQ(read32(bytes, 56), crc32(std::span(bytes).first(56)));

    const DecodedRecording back = decodeRecording(bytes);
    ASSERT_TRUE(back.ok()) << back.problem;
    EXPECT_EQ(back.recording, run);
    // Packing keeps tapped flags as well as held ones, so the unpacked snapshot equals the one
    // recorded.
    EXPECT_EQ(unpackInput(back.recording.steps[0].input), both) << "the snapshot comes back as the step saw it";
    both.takeTap(Action::PadStart);
    // Once takeTap has taken PadStart, packing drops its tapped bit.
    EXPECT_EQ(unpackInput(packInput(both)).tapped[InputSnapshot::index(Action::PadStart)], false)
        << "a tap taken before the step is no tap of the step";
}

// 0xCBF43926 is the standard CRC-32 check value for "123456789". The second argument continues a
// CRC from an earlier part, so two halves give the whole; an empty span gives 0.
TEST(RunFile, ChecksumIsTheCommonCrc32) {
    const std::string check = "123456789";
    const std::span text(reinterpret_cast<const std::uint8_t*>(check.data()), check.size());
    EXPECT_EQ(crc32(text), 0xCBF43926u);
    EXPECT_EQ(crc32(text.subspan(4), crc32(text.first(4))), 0xCBF43926u) << "carried on over parts";
    EXPECT_EQ(crc32({}), 0u);
}

// A played run must survive encoding and decoding unchanged, and replaying its steps must end the
// run at the recorded score.
TEST(RunFile, APlayedRunReadsBackAndReRunsToItsScore) {
    const Recording run = playedRun();
    ASSERT_GT(run.steps.size(), 200u);
    ASSERT_GT(run.score, 50) << "the pilot should get some way down the road";
    const Bytes bytes = encodeRecording(run);
    const DecodedRecording back = decodeRecording(bytes);
    ASSERT_TRUE(back.ok()) << back.problem;
    EXPECT_EQ(back.recording, run);

    const Rerun again = rerun(back.recording);
    EXPECT_TRUE(again.problem.empty()) << again.problem;
    EXPECT_TRUE(again.ended);
    EXPECT_EQ(again.score, run.score);

    // verifyRecording reads the bytes and reruns them. It reports the score reached next to the
    // score the file claims.
    const Verification verdict = verifyRecording(bytes);
    EXPECT_TRUE(verdict.ok) << verdict.problem;
    EXPECT_EQ(verdict.reached, run.score);
    EXPECT_EQ(verdict.recorded, run.score);
}

// Each way a file can be damaged or forged, and the fault it is refused with.
TEST(RunFile, DamagedFilesAreRefusedWithTheirFault) {
    // The step count is read from the header at 20, and the score starts 12 bytes before the end,
    // ahead of the 8-byte score and 4-byte checksum.
    const Bytes good = encodeRecording(playedRun());
    const std::size_t steps = read32(good, 20);
    const std::size_t scoreAt = good.size() - 12;
    struct Case {
        const char* name;
        RecordingFault fault;
        const char* says;  // a piece of the one line it is refused with
        // The damage functions are captureless lambdas, so they convert to this plain function
        // pointer. The step count and score offset are passed in for the cases that need them.
        void (*damage)(Bytes&, std::size_t steps, std::size_t scoreAt);
    };
    const Case cases[] = {
        {"empty", RecordingFault::NotARun, "not a run file", [](Bytes& b, std::size_t, std::size_t) { b.clear(); }},
        {"a text file", RecordingFault::NotARun, "magic",
         [](Bytes& b, std::size_t, std::size_t) { b.assign({'s', 'e', 'e', 'd', ' ', '1', '\n', '\n', 0, 0, 0, 0}); }},
        {"cut in the magic", RecordingFault::Truncated, "ends within",
         [](Bytes& b, std::size_t, std::size_t) { b.resize(5); }},
        {"cut in the header", RecordingFault::Truncated, "truncated",
         [](Bytes& b, std::size_t, std::size_t) { b.resize(18); }},
        {"cut by one byte", RecordingFault::Truncated, "truncated",
         [](Bytes& b, std::size_t, std::size_t) { b.pop_back(); }},
        {"cut in half", RecordingFault::Truncated, "truncated",
         [](Bytes& b, std::size_t, std::size_t) { b.resize(b.size() / 2); }},
        {"a byte more", RecordingFault::TooLong, "after the end",
         [](Bytes& b, std::size_t, std::size_t) { b.push_back(0); }},
        {"another version", RecordingFault::OtherVersion, "version 2",
         [](Bytes& b, std::size_t, std::size_t) { write32(b, 8, kRecordingVersion + 1); reseal(b); }},
        {"a count past the cap", RecordingFault::TooLong, "more than",
         [](Bytes& b, std::size_t, std::size_t) { write32(b, 20, 0xFFFFFFFFu); reseal(b); }},
        {"a count one past the cap", RecordingFault::TooLong, "more than",
         [](Bytes& b, std::size_t, std::size_t) { write32(b, 20, kMaxRecordedSteps + 1); reseal(b); }},
        {"a count larger than the steps", RecordingFault::Truncated, "truncated",
         [](Bytes& b, std::size_t s, std::size_t) { write32(b, 20, static_cast<std::uint32_t>(s + 1)); reseal(b); }},
        {"a count smaller than the steps", RecordingFault::TooLong, "after the end",
         [](Bytes& b, std::size_t s, std::size_t) { write32(b, 20, static_cast<std::uint32_t>(s - 1)); reseal(b); }},
        {"a flipped bit in a step", RecordingFault::Checksum, "CRC-32",
         [](Bytes& b, std::size_t s, std::size_t) { b[stepAt(s / 2) + 4] ^= 0x01; }},
        {"a flipped bit in the score", RecordingFault::Checksum, "CRC-32",
         [](Bytes& b, std::size_t, std::size_t at) { b[at] ^= 0x40; }},
        {"a flipped bit in the checksum", RecordingFault::Checksum, "CRC-32",
         [](Bytes& b, std::size_t, std::size_t) { b.back() ^= 0x80; }},
        {"a step whose time is NaN", RecordingFault::BadStep, "step 7",
         [](Bytes& b, std::size_t, std::size_t) {
             // A NaN time at step 7, resealed so the reader reaches the step check; the problem
             // text names the step.
             write32(b, stepAt(7), std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN()));
             reseal(b);
         }},
        {"a step of a second", RecordingFault::BadStep, "time",
         [](Bytes& b, std::size_t, std::size_t) { write32(b, stepAt(3), std::bit_cast<std::uint32_t>(1.0f)); reseal(b); }},
        {"a step back in time", RecordingFault::BadStep, "time",
         [](Bytes& b, std::size_t, std::size_t) { write32(b, stepAt(3), std::bit_cast<std::uint32_t>(-kFrameDt)); reseal(b); }},
        {"an input bit no action has", RecordingFault::BadStep, "input",
         [](Bytes& b, std::size_t, std::size_t) { write32(b, stepAt(2) + 4, 1u << 20); reseal(b); }},
        {"a later key that is neither", RecordingFault::BadStep, "input",
         [](Bytes& b, std::size_t, std::size_t) { write32(b, stepAt(2) + 4, 3u << 18); reseal(b); }},
        {"a negative score", RecordingFault::BadScore, "negative",
         [](Bytes& b, std::size_t, std::size_t at) { write32(b, at + 4, 0x80000000u); reseal(b); }},
    };
    // Each case damages its own copy of the good file.
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.damage(bytes, steps, scoreAt);
        const DecodedRecording decoded = decodeRecording(bytes);
        EXPECT_EQ(decoded.fault, c.fault) << c.name << ": " << decoded.problem;
        EXPECT_NE(decoded.problem.find(c.says), std::string::npos) << c.name << ": " << decoded.problem;
        // The reason is expected to fit on one line and to be the same one verifyRecording gives,
        // so verify reports reading faults unchanged.
        EXPECT_EQ(decoded.problem.find('\n'), std::string::npos) << c.name << ": one line";
        const Verification verdict = verifyRecording(bytes);
        EXPECT_FALSE(verdict.ok) << c.name;
        EXPECT_EQ(verdict.problem, decoded.problem) << c.name;
    }
}

// Changes the input of one step to Left, Right, Jump or nothing, at the
// latest step where that moves the run's end (most changes of one step do
// not: the pilot's next steps make up for them). Leaves the run as it was
// when no step tells.
void changeOneStep(Recording& r) {
    const Recording original = r;
    const std::uint32_t overs[] = {packInput(holding({Action::Left})), packInput(holding({Action::Right})),
                                   packInput(holding({Action::Jump})), 0u};
    // The i-- > 0 idiom walks from the last step down to step 0 and runs no times on an empty run.
    // Walking backwards finds the latest step that tells.
    for (std::size_t i = original.steps.size(); i-- > 0;) {
        for (std::uint32_t over : overs) {
            r.steps = original.steps;
            r.steps[i].input = over;
            // An override equal to the step's own input is skipped. Each candidate is a full
            // rerun, so a long run can take up to four reruns per step before one changes the
            // score.
            if (r.steps[i].input != original.steps[i].input && rerun(r).score != original.score) return;
        }
    }
    r = original;
}

// Files that read well but do not prove their score: --verify's work.
TEST(RunFile, ForgedRunsFailTheirReRun) {
    const Recording played = playedRun();
    struct Case {
        const char* name;
        const char* says;
        void (*forge)(Recording&);
    };
    const Case cases[] = {
        {"the recorded score raised by one", "claims",
         [](Recording& r) { ++r.score; }},
        // The run then ends elsewhere, or earlier than its steps.
        {"one step's input changed", "", [](Recording& r) { changeOneStep(r); }},
        {"steps after the end", "yet more steps", [](Recording& r) { r.steps.push_back({kFrameDt, 0u}); }},
        {"another road", "seed", [](Recording& r) { r.seed = kTrackSeed + 1; }},
    };
    // Each forgery is re-encoded, so the checksum and layout are valid and only the rerun can
    // catch it.
    for (const Case& c : cases) {
        Recording forged = played;
        c.forge(forged);
        const Bytes bytes = encodeRecording(forged);
        ASSERT_TRUE(decodeRecording(bytes).ok()) << c.name << ": a well-formed file";
        const Verification verdict = verifyRecording(bytes);
        EXPECT_FALSE(verdict.ok) << c.name << " reached " << verdict.reached;
        EXPECT_NE(verdict.problem.find(c.says), std::string::npos) << c.name << ": " << verdict.problem;
        // recorded is the score the forged file claims, not the one the rerun reached.
        EXPECT_EQ(verdict.recorded, forged.score) << c.name;
        // If changeOneStep found no step that tells, the run is unchanged and this check fails.
        EXPECT_NE(forged, played) << c.name << ": a forgery at all";
    }
}

// A run beside its own recording, stepped at the same times, is exactly
// where the recording was at every step; stepped at other times, the
// recording is at its last step that ended by then.
TEST(RecordedRunBeside, KeepsToTheShipsClock) {
    const Recording run = playedRun();
    Road road(run.seed, run.updates);
    Player ship;
    // The ghost holds its own copy of the ship and steps through the recording as a given clock
    // time is reached.
    RecordedRun ghost(run);
    for (const RecordedStep& step : run.steps) {
        stepRun(step.dt, unpackInput(step.input), ship, road);
        ghost.catchUp(ship.time);
        // After each step the ghost has consumed exactly the steps up to and including it, so next
        // is one past this step's index.
        ASSERT_EQ(ghost.next, static_cast<std::size_t>(&step - run.steps.data()) + 1);
        // The floats are compared by their bits, so the replay must match to the last bit, not
        // just within rounding.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(ghost.ship.z), std::bit_cast<std::uint32_t>(ship.z));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(ghost.ship.x), std::bit_cast<std::uint32_t>(ship.x));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(ghost.ship.y), std::bit_cast<std::uint32_t>(ship.y));
    }
    EXPECT_TRUE(ghost.finished());
    EXPECT_TRUE(ghost.ended());

    // A later clock than the recording's end: it stays where it ended.
    const float endZ = ghost.ship.z;
    // Catching up past the last step keeps the ghost where the recording ended.
    ghost.catchUp(ship.time + 100.0f);
    EXPECT_EQ(ghost.ship.z, endZ);

    // A fresh ghost caught up to 0.05 s takes every step whose running sum of times stays at or
    // under 0.05 s. The loop below counts the same steps, and the ghost's clock must not pass
    // 0.05.
    RecordedRun slow(run);
    slow.catchUp(0.05f);
    float sum = 0.0f;
    std::size_t expected = 0;
    while (sum + run.steps[expected].dt <= 0.05f) sum += run.steps[expected++].dt;
    EXPECT_EQ(slow.next, expected);
    EXPECT_LE(slow.ship.time, 0.05f);
}

TEST(Recorder, TakesNoRoomPerStepAndStopsAtTheCap) {
    Recorder recorder;
    recorder.start(kTrackSeed, 0);
    // The data pointer and capacity right after start are the reserve that recording must not
    // outgrow.
    const RecordedStep* room = recorder.recording().steps.data();
    const std::size_t capacity = recorder.recording().steps.capacity();
    ASSERT_GE(capacity, Recorder::kReservedSteps);
    // Exactly kReservedSteps steps; an unchanged data pointer means the steps were never
    // reallocated.
    for (std::size_t i = 0; i < Recorder::kReservedSteps; ++i) recorder.record(kFrameDt, holding({Action::Jump}));
    EXPECT_EQ(recorder.recording().steps.data(), room) << "no new room while the reserve lasts";
    recorder.finish(42);
    EXPECT_EQ(recorder.recording().score, 42);

    // start clears the steps but keeps their storage, so the next run reuses it.
    recorder.start(kTrackSeed, 5);
    EXPECT_TRUE(recorder.recording().steps.empty());
    EXPECT_EQ(recorder.recording().steps.data(), room) << "the next run keeps the room";
    EXPECT_EQ(recorder.recording().updates, 5u);

    // kMaxRecordedSteps steps fill the recording without making it full. Only the next step, which
    // is not stored, sets full, and the size stays at the cap.
    for (std::size_t i = 0; i < kMaxRecordedSteps; ++i) recorder.record(kFrameDt, {});
    EXPECT_FALSE(recorder.full());
    recorder.record(kFrameDt, {});
    EXPECT_TRUE(recorder.full());
    EXPECT_EQ(recorder.recording().steps.size(), kMaxRecordedSteps);
    EXPECT_TRUE(decodeRecording(encodeRecording(recorder.recording())).ok()) << "a full recording is still a file";
}

}  // namespace
