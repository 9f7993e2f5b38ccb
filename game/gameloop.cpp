#include "game/gameloop.h"

#include <algorithm>
#include <cmath>

#include "game/pause.h"
#include "game/presenter.h"
#include "game/ship.h"
#include "game/stars.h"
#include "game/track.h"
#include "sim/road.h"
#include "orvo3d/log.h"
#include "orvo3d/opengl.h"

namespace {

constexpr const char* kModule = "game/gameloop";

// A side of the window's picture at a level's scale, at least a pixel.
int scaled(int side, float scale) {
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(side) * static_cast<double>(scale))));
}

// The errors of calls GL refused while a target was being made belong to
// that failure's record, not to the next draw's check. (A lost context
// keeps answering with an error: a few are taken, not all.)
void dropGlErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace

// Render passes.

bool createShadowMap(GlFramebuffer& framebuffer, GlTexture& depthTexture, int size) {
    framebuffer = createGlObject<GlFramebufferKind>();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.get());
    depthTexture = createGlObject<GlTextureKind>();
    glBindTexture(GL_TEXTURE_2D, depthTexture.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture.get(), 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

RenderContext setUpShadowPass(GLuint shadowFramebuffer, int size) {
    glCullFace(GL_FRONT);
    glViewport(0, 0, size, size);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glClear(GL_DEPTH_BUFFER_BIT);
    return renderContext(RenderPass::Shadow);
}

RenderContext setUpMainPass(const RenderTarget& target, GLuint shadowDepthTexture, glm::vec3 clearColor) {
    glViewport(0, 0, target.width, target.height);
    clearScreen(target, clearColor);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowDepthTexture);
    glCullFace(GL_BACK);
    return renderContext(RenderPass::Main);
}

// The game.

Game::Game(PlateRenderer& plates, Font& font, std::int64_t best, StaticModelPreloads* models) {
    stars = std::make_unique<Stars>();
    pauseOverlay = std::make_unique<Pause>(font);

    if (!createShadowMap(shadowFramebuffer, shadowDepthTexture)) {
        Logger::error("game/gameloop", __LINE__, "Failed to setup framebuffer");
    }

    ship = std::make_unique<ShipView>(font, models);
    player = std::make_unique<Player>(best);
    track = std::make_unique<TrackView>(plates);
    reset(best);
}

Game::~Game() = default;

void Game::reset(std::int64_t best) {
    // Every new road seeds its own generator alike: every run meets the same
    // road. The update count goes on from the last road's, so the road's
    // generation keeps its place in its cycle across runs.
    if (road && !watchedRun) nextUpdates = road->updateCount;
    watchedRun.reset();
    road = std::make_unique<Road>(kTrackSeed, nextUpdates);
    player->reset(best);
    pause = {};
    recorder.start(kTrackSeed, road->updateCount);
    ghost = ghostRun ? std::make_unique<RecordedRun>(*ghostRun) : nullptr;
}

void Game::watch(std::shared_ptr<const Recording> run, std::int64_t best) {
    if (road && !watchedRun) nextUpdates = road->updateCount;
    watchedRun = std::move(run);
    watchedNext = 0;
    watchTime = 0.0f;
    // The picture draws the road and ship it always draws: the watched
    // run's, stepped by the run's own steps.
    road = std::make_unique<Road>(watchedRun->seed, watchedRun->updates);
    player->reset(best);
    pause = {};
    ghost.reset();
}

void Game::watchStep(float dt) {
    watchTime += dt;
    // The recorded steps, each when its time has come, on the road and ship
    // the picture draws: the run as it was played, at its pace.
    const std::vector<RecordedStep>& steps = watchedRun->steps;
    while (watchedNext < steps.size() && player->time + steps[watchedNext].dt <= watchTime) {
        const RecordedStep& recorded = steps[watchedNext++];
        stepRun(recorded.dt, unpackInput(recorded.input), *player, *road);
    }
}

Outcome Game::update(FrameInput& frame) { return answerEvents(step(frame.dt, frame.input)); }

Events Game::step(float dt, InputSnapshot& input) {
    Events events = stepGame(dt, input, pause, *player, *road, &recorder);
    for (const Event& event : events) {
        if (event.kind == EventKind::RunEnded || event.kind == EventKind::GaveUp) recorder.finish(event.score);
    }
    if (ghost) ghost->catchUp(player->time);
    return events;
}

std::optional<std::int64_t> Game::ghostLead() const {
    if (!ghost) return std::nullopt;
    return player->score() - ghost->score();
}

void Game::renderGhost(const RenderContext& mainPass) const {
    if (ghost) ship->renderGhost(ghost->ship, road->distance, mainPass);
}

void Game::renderGhostLead() const {
    if (ghost) ship->renderLead(*ghostLead());
}

void Game::render(const RenderTarget& target, const PictureLevel& wanted) {
    const PictureLevel& full = kPictureLevels[kFullPicture];
    const PictureLevel* level = lowerLevelsFailed ? &full : &wanted;
    if (!prepare(*level, target)) {
        lowerLevelsFailed = true;
        level = &full;
        prepare(full, target);
    }

    const RenderContext shadowPass = setUpShadowPass(shadowFramebuffer.get(), shadowMapSize);
    track->render(*road, shadowPass);
    ship->render(*player, shadowPass);

    if (drawsStraight(*level) && level->backgroundScale == 1.0f) {
        // The full picture, as it always was drawn.
        const RenderContext mainPass = setUpMainPass(target, shadowDepthTexture.get());
        glDisable(GL_DEPTH_TEST);
        stars->render(1.0f, target.width);
        glEnable(GL_DEPTH_TEST);
        track->render(*road, mainPass);
        ship->render(*player, mainPass);
        renderGhost(mainPass);
        renderGhostLead();
    } else {
        const RenderTarget sceneTarget = scene ? RenderTarget{scene->framebuffer(), scene->width, scene->height} : target;
        const RenderContext mainPass = setUpMainPass(sceneTarget, shadowDepthTexture.get());
        glDisable(GL_DEPTH_TEST);
        if (background) {
            // The nebula, many octaves of noise a pixel, is the dearest part
            // of the scene: drawn over the star field at the background's
            // size, and the two scaled over the scene together.
            const RenderTarget backgroundTarget{background->framebuffer(), background->width, background->height};
            glBindFramebuffer(GL_FRAMEBUFFER, backgroundTarget.framebuffer);
            glViewport(0, 0, backgroundTarget.width, backgroundTarget.height);
            stars->renderSheet(backgroundTarget);
            track->renderNebula(*road, mainPass);
            background->stretch(sceneTarget.framebuffer, sceneTarget.width, sceneTarget.height);
            glViewport(0, 0, sceneTarget.width, sceneTarget.height);
        } else {
            stars->renderSheet(sceneTarget);
            track->renderNebula(*road, mainPass);
        }
        glEnable(GL_DEPTH_TEST);
        track->renderPlates(*road, mainPass);
        ship->renderModel(*player, mainPass);
        renderGhost(mainPass);
        if (scene) scene->stretch(target.framebuffer, target.width, target.height);
        // The score at the target's own size, over everything of the scene.
        glViewport(0, 0, target.width, target.height);
        glDisable(GL_DEPTH_TEST);
        ship->renderScore(*player);
        renderGhostLead();
        glEnable(GL_DEPTH_TEST);
    }

    if (pause.paused) {
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        pauseOverlay->render(pause.selection);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
    }
}

bool Game::prepare(const PictureLevel& level, const RenderTarget& target) {
    // A shadow map that cannot be had is recorded; Full goes on with the
    // one it has, a lower level gives way to Full.
    const bool full = level.shadowMapSize == kShadowMapSize && drawsStraight(level) && level.backgroundScale == 1.0f;
    if (!resizeShadowMap(level.shadowMapSize)) return full;
    if (drawsStraight(level) && level.backgroundScale == 1.0f) {
        // Full's memory back as it was.
        scene.reset();
        background.reset();
        stars->dropSheet();
        return true;
    }
    const int width = drawsStraight(level) ? target.width : scaled(target.width, level.sceneScale);
    const int height = drawsStraight(level) ? target.height : scaled(target.height, level.sceneScale);
    try {
        if (drawsStraight(level)) {
            scene.reset();
        } else if (!scene || scene->width != width || scene->height != height || scene->samples != level.samples) {
            scene.reset();
            scene = std::make_unique<Presenter>(width, height, level.samples, "the scene of a lower picture level");
        }
        // A cell of the field a pixel of the sheet, as the field is drawn
        // in full: fewer stars, each as small as the sheet allows (the
        // window's density on a smaller sheet scales up into blots).
        const int sheetWidth = scaled(width, level.backgroundScale);
        const int sheetHeight = scaled(height, level.backgroundScale);
        stars->prepareSheet(1.0f, sheetWidth, sheetWidth, sheetHeight);
        if (level.backgroundScale == 1.0f) {
            background.reset();
        } else if (!background || background->width != sheetWidth || background->height != sheetHeight) {
            background.reset();
            background = std::make_unique<Presenter>(sheetWidth, sheetHeight, 1, "the background of a lower picture level");
        }
    } catch (const Orvo3D::LoggedException&) {
        dropGlErrors();
        Logger::error(kModule, __LINE__, "A lower picture level cannot be drawn (%d x %d, %d sample%s); the game is "
                      "drawn in full from now on", width, height, level.samples, level.samples == 1 ? "" : "s");
        scene.reset();
        background.reset();
        stars->dropSheet();
        return false;
    }
    return true;
}

bool Game::resizeShadowMap(int size) {
    if (size == shadowMapSize) return true;
    GlFramebuffer framebuffer;
    GlTexture texture;
    if (!createShadowMap(framebuffer, texture, size)) {
        dropGlErrors();
        Logger::error(kModule, __LINE__, "Failed to set up a shadow map of %d x %d; the one of %d x %d is kept", size,
                      size, shadowMapSize, shadowMapSize);
        return false;
    }
    shadowFramebuffer = std::move(framebuffer);
    shadowDepthTexture = std::move(texture);
    shadowMapSize = size;
    return true;
}

std::int64_t Game::score() const { return player->score(); }
