#include "game/picture.h"

#include <algorithm>
#include <cmath>

namespace {

// A measured step's cost is kept within these: one slow burst of another
// program must not keep a level out of reach for the rest of the session.
constexpr double kLeastStepCost = 1.0;
constexpr double kMostStepCost = 4.0;
// The wait before trying a step up again stops doubling here.
constexpr int kLongestUpWait = 64 * PictureController::kWindow;

bool sameWord(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

}  // namespace

const PictureLevel& pictureLevel(int level) {
    return kPictureLevels[std::clamp(level, kFullPicture, kLowestPicture)];
}

bool drawsStraight(const PictureLevel& level) { return level.samples == kWindowSamples && level.sceneScale == 1.0f; }

std::optional<PictureChoice> parsePictureChoice(std::string_view text) {
    if (sameWord(text, "auto")) return PictureChoice::Auto;
    if (sameWord(text, "full")) return PictureChoice::Full;
    if (text.size() == 1 && text[0] >= '0' && text[0] < '0' + kPictureLevelCount) {
        return static_cast<PictureChoice>(text[0] - '0');
    }
    return std::nullopt;
}

std::string pictureChoiceName(PictureChoice choice) {
    if (choice == PictureChoice::Auto) return "auto";
    if (choice == PictureChoice::Full) return "full";
    return std::to_string(static_cast<int>(choice));
}

PictureController::PictureController(PictureChoice choice, std::optional<int> remembered) : chosen(choice) {
    std::fill(std::begin(upWait), std::end(upWait), kFirstUpWait);
    if (choice == PictureChoice::Auto) {
        current = std::clamp(remembered.value_or(kFullPicture), kFullPicture, kLowestPicture);
    } else {
        current = std::clamp(static_cast<int>(choice), kFullPicture, kLowestPicture);
    }
}

void PictureController::choose(PictureChoice choice) {
    chosen = choice;
    leftLevel = -1;
    if (failed) return;
    if (choice == PictureChoice::Auto) {
        // Judged afresh from the level on the screen.
        moveTo(current);
    } else {
        moveTo(std::clamp(static_cast<int>(choice), kFullPicture, kLowestPicture));
    }
}

bool PictureController::frame(double seconds, bool playing) {
    if (failed || chosen != PictureChoice::Auto) return false;
    if (!playing) {
        // The menus and the pause draw other pictures: what comes after
        // them is judged from new frames of play.
        window.clear();
        settling = kSettleFrames;
        return false;
    }
    if (settling > 0) {
        --settling;
        return false;
    }
    window.push_back(seconds);
    if (window.size() > static_cast<std::size_t>(kWindow)) window.erase(window.begin());
    ++framesAtLevel;
    if (framesAtLevel >= kSettledFrames) settled = current;
    const bool farTooSlow = window.size() >= static_cast<std::size_t>(kQuickWindow) &&
                            *std::min_element(window.begin(), window.end()) > kFarOver * kBudget;
    if (window.size() < static_cast<std::size_t>(kWindow) && !farTooSlow) return false;
    return judge();
}

bool PictureController::judge() {
    const double now = windowPercentile();
    if (leftLevel >= 0) {
        // The first window judged at a level just reached measures the
        // levels between it and the one it came from, each taking an equal
        // share of the difference.
        const int upper = std::min(leftLevel, current);
        const int lower = std::max(leftLevel, current);
        const double upperCost = leftLevel < current ? leftPercentile : now;
        const double lowerCost = leftLevel < current ? now : leftPercentile;
        if (lowerCost > 0.0 && upperCost > 0.0) {
            const double share = std::pow(upperCost / lowerCost, 1.0 / static_cast<double>(lower - upper));
            for (int level = upper + 1; level <= lower; ++level) {
                stepCost[level] = std::clamp(share, kLeastStepCost, kMostStepCost);
            }
        }
        leftLevel = -1;
    }

    if (now > kBudget && current < kLowestPicture) {
        // Down to the first level expected to fit, or the floor.
        int target = current;
        double expected = now;
        while (target < kLowestPicture && expected > kBudget) {
            ++target;
            expected /= stepCost[target] > 0.0 ? stepCost[target] : kAssumedStepCost;
        }
        // A step up that could not hold is taken back, and not tried
        // again so soon: the wait before the next try doubles.
        const int below = current + 1;
        if (cameUp && framesAtLevel < kSettledFrames) upWait[below] = std::min(2 * upWait[below], kLongestUpWait);
        leftLevel = current;
        leftPercentile = now;
        moveTo(target);
        return true;
    }
    if (current > kFullPicture && framesAtLevel >= upWait[current]) {
        const double cost = stepCost[current] > 0.0 ? stepCost[current] : kAssumedStepCost;
        if (now * cost <= kBudget * kUpMargin) {
            leftLevel = current;
            leftPercentile = now;
            moveTo(current - 1);
            cameUp = true;
            return true;
        }
    }
    return false;
}

double PictureController::windowPercentile() const {
    std::vector<double> sorted = window;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: the smallest time with at least that share of the
    // frames at or below it.
    const auto rank = static_cast<std::size_t>(std::ceil(kPercentile * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

void PictureController::moveTo(int level) {
    current = level;
    window.clear();
    settling = kSettleFrames;
    framesAtLevel = 0;
    cameUp = false;
}

std::optional<int> PictureController::settledLevel() const {
    if (failed || chosen != PictureChoice::Auto) return std::nullopt;
    return settled;
}

void PictureController::fallBackToFull() {
    failed = true;
    current = kFullPicture;
    window.clear();
}
