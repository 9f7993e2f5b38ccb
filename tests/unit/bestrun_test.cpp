// The best run's file over a real store in the test's HOME: saved beside the
// best score by the score's worker on a new best, read back and used only
// when its re-run reaches the stored best, and never in the way of the score.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/bestrun.h"
#include "game/bestscore.h"
#include "game/highscore.h"
#include "logic/ship_fixture.h"
#include "platform/userstore.h"
#include "sim/recording.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;

fs::path runFile() { return fs::path(UserStore::rootFolder()) / "Orvo/Vimbrot/best.run"; }

// A run the way the game records one: Jump held until the run ends.
Recording endedRun() {
    Recorder recorder;
    recorder.start(kTrackSeed, 0);
    Road road(kTrackSeed, 0);
    Player ship;
    for (int i = 0; i < 20000; ++i) {
        const InputSnapshot input = holding({Action::Jump});
        recorder.record(kFrameDt, input);
        if (runEnded(stepRun(kFrameDt, input, ship, road))) break;
    }
    recorder.finish(ship.score());
    return recorder.recording();
}

std::vector<std::uint8_t> fileOf(const Recording& run) { return encodeRecording(run); }

// A run's end offered with its run file, and its save waited for.
void offerAndWait(std::int64_t score, const std::vector<std::uint8_t>& run) {
    BestScore best;
    best.offer(score, run);
    ASSERT_TRUE(best.finish());
}

// Each test starts with an empty store and log, also when several run in
// one process.
class BestRunFile : public testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(fs::path(UserStore::rootFolder()) / "Orvo");
        writeFile("message.log", "");
    }
};

TEST_F(BestRunFile, ANewBestSavesItsRunBesideTheScoreAndItLoadsBack) {
    const Recording run = endedRun();
    ASSERT_GT(run.score, 0);
    offerAndWait(run.score, fileOf(run));
    HighScore::ReadReport report;
    EXPECT_EQ(HighScore::load(report), run.score);
    ASSERT_TRUE(fs::is_regular_file(runFile()));
    const std::vector<std::uint8_t> file = fileOf(run);
    EXPECT_EQ(readFile(runFile()), std::string(file.begin(), file.end()));
    struct stat info {};
    ASSERT_EQ(::stat(runFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "private, as the score";

    const std::shared_ptr<const Recording> loaded = BestRun::load(run.score);
    ASSERT_NE(loaded, nullptr) << readLog();
    EXPECT_EQ(*loaded, run);
    EXPECT_EQ(countOf(readLog(), "ERROR"), 0) << readLog();

    // A lower score keeps the run file as it is.
    Recording lower = run;
    lower.steps.pop_back();
    lower.score = run.score - 1;
    offerAndWait(lower.score, fileOf(lower));
    EXPECT_EQ(readFile(runFile()), std::string(file.begin(), file.end()));
}

// Files that are there but cannot be the ghost: each is refused with one
// record naming why, and none is used.
TEST_F(BestRunFile, AFileThatDoesNotProveTheStoredBestIsNotUsed) {
    const Recording run = endedRun();
    struct Case {
        const char* name;
        std::int64_t storedBest;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    std::vector<std::uint8_t> cut = fileOf(run);
    cut.resize(cut.size() - 3);
    std::vector<std::uint8_t> flipped = fileOf(run);
    flipped[40] ^= 0x10;
    Recording claimsMore = run;
    ++claimsMore.score;
    const Case cases[] = {
        {"another best", run.score + 5, fileOf(run), "reaches"},
        {"truncated", run.score, cut, "truncated"},
        {"damaged", run.score, flipped, "CRC-32"},
        {"a forged score", run.score + 1, fileOf(claimsMore), "reaches"},
    };
    ASSERT_EQ(UserStore::createKey("", "Orvo"), UserStore::Status::Ok);
    ASSERT_EQ(UserStore::createKey("Orvo", "Vimbrot"), UserStore::Status::Ok);
    for (const Case& c : cases) {
        writeFile(runFile(), std::string(c.bytes.begin(), c.bytes.end()));
        writeFile("message.log", "");
        EXPECT_EQ(BestRun::load(c.storedBest), nullptr) << c.name;
        const std::string log = readLog();
        EXPECT_EQ(countOf(log, "ERROR"), 1) << c.name << ": " << log;
        EXPECT_NE(log.find("is not used"), std::string::npos) << c.name << ": " << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << c.name << ": " << log;
    }
    fs::remove(runFile());
    writeFile("message.log", "");
    EXPECT_EQ(BestRun::load(run.score), nullptr);
    EXPECT_EQ(readLog(), "") << "no file is no ghost, and nothing to say";
}

// A run file that cannot be written (a folder in its place) is one record;
// the best score is saved all the same.
TEST_F(BestRunFile, ARunThatCannotBeSavedLeavesTheScoreSaved) {
    const Recording run = endedRun();
    fs::create_directories(runFile());
    offerAndWait(run.score, fileOf(run));
    HighScore::ReadReport report;
    EXPECT_EQ(HighScore::load(report), run.score);
    EXPECT_TRUE(fs::is_directory(runFile()));
    const std::string log = readLog();
    EXPECT_EQ(countOf(log, "ERROR"), 1) << log;
    EXPECT_NE(log.find("Failed to save the best run"), std::string::npos) << log;
    EXPECT_NE(log.find("best score is kept"), std::string::npos) << log;
}

}  // namespace
