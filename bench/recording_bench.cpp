// The cost of recording and of proving a run: a step recorded, and a run
// file verified (decoded and re-run). The verification is timed on the
// longest run the pilot below flies and given per step; the README scales
// it to a 10-minute run (the frame loop's 1/60 s + 1 ms steps: 33,962).
#include <benchmark/benchmark.h>

#include <vector>

#include "sim/recording.h"

namespace {

constexpr float kStep = 1.0f / 60.0f + 0.001f;

// Keeps Jump held and steers for the middle of the floor ahead, as long as
// the road lets it.
InputSnapshot pilot(const Player& ship, const Road& road) {
    InputSnapshot input;
    input.held[InputSnapshot::index(Action::Jump)] = true;
    const float ahead = ship.z + 2.0f + ship.speed * 0.25f;
    for (const auto& plate : road.plates) {
        if (!plate->isFloor) continue;
        const float half = plate->size.z * 0.5f;
        if (ahead < plate->position.z - half || ahead > plate->position.z + half) continue;
        const int steer = plate->position.x < ship.x - 0.2f ? 0 : plate->position.x > ship.x + 0.2f ? 1 : -1;
        if (steer >= 0) {
            input.held[steer] = true;
            input.laterOfLeftRight = static_cast<Action>(steer);
        }
    }
    return input;
}

Recording pilotRun() {
    Recorder recorder;
    recorder.start(kTrackSeed, 0);
    Road road;
    Player ship;
    for (int i = 0; i < 200000; ++i) {
        const InputSnapshot input = pilot(ship, road);
        recorder.record(kStep, input);
        if (runEnded(stepRun(kStep, input, ship, road))) break;
    }
    recorder.finish(ship.score());
    return recorder.recording();
}

void BM_RecordAStep(benchmark::State& state) {
    Recorder recorder;
    InputSnapshot input;
    input.held[InputSnapshot::index(Action::Jump)] = true;
    std::size_t steps = 0;
    for (auto _ : state) {
        if (++steps == Recorder::kReservedSteps) {
            recorder.start(kTrackSeed, 0);
            steps = 0;
        }
        recorder.record(kStep, input);
    }
}
BENCHMARK(BM_RecordAStep);

void BM_VerifyARunFile(benchmark::State& state) {
    const std::vector<std::uint8_t> file = encodeRecording(pilotRun());
    const std::size_t steps = decodeRecording(file).recording.steps.size();
    for (auto _ : state) {
        const Verification verdict = verifyRecording(file);
        if (!verdict.ok) state.SkipWithError(verdict.problem.c_str());
        benchmark::DoNotOptimize(verdict.reached);
    }
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["per_step"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    state.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_VerifyARunFile)->Unit(benchmark::kMillisecond);

}  // namespace
