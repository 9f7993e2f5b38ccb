// The best run's file where each system keeps it (DataFiles): beside the
// best score under XDG_DATA_HOME on Linux, in %APPDATA%\Orvo\Vimbrot on
// Windows; written whole and replaced whole, read back within a limit.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "game/bestrun.h"
#include "platform/datafiles.h"
#include "sim/recording.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;

// A short run: Jump held for two seconds of steps.
Recording shortRun() {
    Recording run;
    Road road;
    Player ship;
    InputSnapshot input;
    input.held[InputSnapshot::index(Action::Jump)] = true;
    for (int i = 0; i < 120; ++i) {
        run.steps.push_back({1.0f / 60.0f, packInput(input)});
        stepRun(1.0f / 60.0f, input, ship, road);
    }
    run.score = ship.score();
    return run;
}

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(RunFiles, TheBestRunIsKeptInTheSystemsFolderAndReadBack) {
    const std::string folder = DataFiles::folder();
    ASSERT_FALSE(folder.empty());
    const fs::path expected = fs::path(sandboxDirectory()) / "home";
    EXPECT_EQ(folder.rfind(expected.string(), 0), 0u) << folder << " is not in the test's home";
    EXPECT_EQ(fs::path(folder).filename(), "Vimbrot");
    EXPECT_EQ(fs::path(folder).parent_path().filename(), "Orvo");
    EXPECT_EQ(fs::path(DataFiles::path(BestRun::kFileName)), fs::path(folder) / "best.run");

    const Recording first = shortRun();
    ASSERT_GT(first.score, 0);
    ASSERT_TRUE(BestRun::save(encodeRecording(first))) << readLog();
    EXPECT_EQ(readFile(fs::path(folder) / "best.run"), text(encodeRecording(first)));
    const auto loaded = BestRun::load(first.score);
    ASSERT_NE(loaded, nullptr) << readLog();
    EXPECT_EQ(*loaded, first);

    // Replaced whole by the next best's run, with nothing left beside it.
    Recording second = first;
    second.steps.resize(60);
    second.score = rerun(second).score;
    ASSERT_TRUE(BestRun::save(encodeRecording(second)));
    EXPECT_EQ(readFile(fs::path(folder) / "best.run"), text(encodeRecording(second)));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) files += entry.path().filename() != ".best.run.lock";
    EXPECT_EQ(files, 1) << "no temporary file left";
    EXPECT_EQ(countOf(readLog(), "ERROR"), 0) << readLog();
}

TEST(RunFiles, AFileLargerThanTheLimitIsNotRead) {
    const std::vector<std::uint8_t> bytes(1000, 7);
    ASSERT_EQ(DataFiles::write("big.run", bytes), UserStore::Status::Ok);
    std::vector<std::uint8_t> read;
    EXPECT_EQ(DataFiles::read("big.run", read, 999), UserStore::Status::Failed);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(DataFiles::read("big.run", read, 1000), UserStore::Status::Ok);
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(DataFiles::read("none.run", read, 1000), UserStore::Status::NotFound);
}

}  // namespace
