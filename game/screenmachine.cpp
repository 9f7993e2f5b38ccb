#include "game/screenmachine.h"

#include "game/bestrun.h"
#include "game/bestscore.h"
#include "game/gameloop.h"
#include "game/gameover.h"
#include "game/input.h"
#include "game/menu.h"
#include "game/options.h"
#include "game/playeroptions.h"
#include "orvo3d/log.h"
#include "orvo3d/sound.h"

// The options' choices are Auto, then every level of the table.
static_assert(kPictureChoiceCount == kPictureLevelCount + 1);

FrameInput collectFrame(Input& input, ScreenState state, float dt, FrameCommands commands) {
    // A released key stays a tap for a few game updates: taps age only
    // while a run is being stepped.
    if (state == ScreenState::Playing) input.tick();
    return {input.snapshot(), dt, commands};
}

ScreenMachine::ScreenMachine(ScreenServices screenServices, PlateRenderer& plates, Font& textFont,
                             StaticModelPreloads* models)
    : ScreenMachine(screenServices, textFont) {
    buildGame(plates, models);
}

ScreenMachine::ScreenMachine(ScreenServices screenServices, Font& textFont) : services(screenServices), font(textFont) {
    menu = std::make_unique<Menu>(font);
    gameOver = std::make_unique<GameOver>(font);
    options = std::make_unique<Options>(font);
    bestRun = BestRun::load(services.best.value());
    // The player's choice, and for Auto the level an earlier start settled on.
    const PlayerOptions& chosen = services.options;
    picture = PictureController(parsePictureChoice(kPictureChoices[chosen.picture]).value_or(PictureChoice::Auto),
                                chosen.pictureLevel);
}

ScreenMachine::~ScreenMachine() = default;

void ScreenMachine::buildGame(PlateRenderer& plates, StaticModelPreloads* models) {
    game = std::make_unique<Game>(plates, font, services.best.value(), models);
}

Outcome ScreenMachine::frame(FrameInput& frame, const RenderTarget& target) {
    const ScreenState shown = state;
    Outcome outcome;
    switch (shown) {
        case ScreenState::Playing: outcome = game->update(frame); break;
        case ScreenState::GameOver: outcome = gameOver->update(frame); break;
        case ScreenState::Menu: outcome = menu->update(frame, usableBestRun() != nullptr); break;
        case ScreenState::Options: outcome = options->update(frame, optionsView()); break;
        case ScreenState::Watching:
            game->watchStep(frame.dt);
            outcome = updateWatching(frame);
            break;
    }
    services.input.dropTaken(frame.input);
    // A key bound while it is down makes no tap when it comes up.
    carryOut(outcome, frame.commands.pressedKeyUp ? -1 : frame.commands.pressedKey);
    render(shown, target);
    return outcome;
}

void ScreenMachine::frameDone(double seconds) {
    picture.frame(seconds, played);
    // The level Auto settles on is the next start's first.
    const std::optional<int> settled = picture.settledLevel();
    if (settled && *settled != services.options.pictureLevel) services.options.rememberPictureLevel(*settled);
}

bool ScreenMachine::multisampledFrame() const {
    return state != ScreenState::Playing || game->lowerLevelsFailed || drawsStraight(pictureLevel(picture.level()));
}

void ScreenMachine::interrupt() {
    if (state == ScreenState::Playing && game && !game->pause.paused) game->pause = {true, 0};
}

void ScreenMachine::carryOut(const Outcome& outcome, int keyDown) {
    for (const Effect& effect : outcome.effects) {
        switch (effect.kind) {
            case Effect::Kind::PlaySound: services.sound.get().play(effect.sound); break;
            case Effect::Kind::ClearLog: Logger::clear(); break;
            case Effect::Kind::OfferScore:
                // The HUD of the run's last frame shows the best before it.
                game->player->best = offerScore(effect.score);
                break;
            case Effect::Kind::StartAfresh: services.input.startAfresh(effect.action); break;
            case Effect::Kind::SetPicture:
                services.options.carryOut(effect, keyDown);
                picture.choose(parsePictureChoice(kPictureChoices[services.options.picture]).value_or(PictureChoice::Auto));
                break;
            default: services.options.carryOut(effect, keyDown); break;
        }
    }
    if (outcome.newRun) {
        game->ghostRun = services.options.ghost ? usableBestRun() : nullptr;
        game->reset(services.best.value());
    }
    if (outcome.watch && usableBestRun()) game->watch(usableBestRun(), services.best.value());
    if (state == ScreenState::Playing && outcome.next == ScreenState::GameOver) gameOver->setScore(game->score());
    // The options open on their first page, their first row.
    if (state != ScreenState::Options && outcome.next == ScreenState::Options) options->state = {};
    state = outcome.next;
}

void ScreenMachine::render(ScreenState shown, const RenderTarget& target) {
    played = shown == ScreenState::Playing && !game->pause.paused;
    switch (shown) {
        case ScreenState::Playing:
            game->render(target, pictureLevel(picture.level()));
            // A lower level that cannot be drawn is not asked for again.
            if (game->lowerLevelsFailed && !picture.fellBack()) picture.fallBackToFull();
            break;
        case ScreenState::GameOver: gameOver->render(target, services.best.value()); break;
        case ScreenState::Menu: menu->render(target, services.best.value(), usableBestRun() != nullptr); break;
        case ScreenState::Options: options->render(target, optionsView()); break;
        case ScreenState::Watching: game->render(target, pictureLevel(picture.level())); break;
    }
}

std::shared_ptr<const Recording> ScreenMachine::usableBestRun() const {
    // A best whose save failed goes back to the stored one: its run is no
    // best run then, and a best that cannot be read has none.
    return bestRun && bestRun->score == services.best.value() ? bestRun : nullptr;
}

OptionsView ScreenMachine::optionsView() const {
    OptionsView view = services.options.view();
    view.ghostShown = usableBestRun() != nullptr;
    return view;
}

std::int64_t ScreenMachine::offerScore(std::int64_t score) {
    const Recorder& recorder = game->recorder;
    const bool newBest = score > services.best.value();
    // Only a whole recording of this very run proves the score.
    if (!newBest || recorder.full() || recorder.recording().score != score) return services.best.offer(score);
    auto run = std::make_shared<const Recording>(recorder.recording());
    const std::int64_t before = services.best.offer(score, encodeRecording(*run));
    bestRun = std::move(run);
    return before;
}

void ScreenMachine::watch(std::shared_ptr<const Recording> run) {
    game->watch(std::move(run), services.best.value());
    state = ScreenState::Watching;
}
