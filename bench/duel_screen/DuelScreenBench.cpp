// One frame of the duel screen without a display, as the player sees it mid-question: the
// layout with all its widgets, the question clock running, the opponent's thinking sprite and
// the right-answer stars emitting. The update (controller tick, actions, particles) and the
// software-drawn 480 × 800 frame. Goals: 0.2 ms and 8 ms.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "controllers/ChanllengeController.h"
#include "controllers/OnlineController.h"
#include "data/UserData.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "msocket/IRequest.h"
#include "msocket/responses/QuestionResponse.h"
#include "scenes/AnswerButton.h"
#include "scenes/OnlinePlayScene.h"

namespace {

OnlinePlayScene* buildDuel() {
    engine::setLogToStderr(false);
    engine::Director& director = engine::Director::shared();
    director.reset();
    director.setFrameSize(engine::Size(480, 800));
    director.setDesignResolutionSize(480, 800, engine::ResolutionPolicy::FIXED_HEIGHT);
    const std::filesystem::path client = std::filesystem::path(QV_SOURCE_DIR) / "content/client";
    std::vector<std::string> paths;
    for (const char* folder : {"res", "view", "sound", "language"})
        paths.push_back((client / folder).string() + "/");
    engine::FileUtils::shared().setSearchPaths(paths);
    for (const char* sheet : {"home.plist", "chat.plist", "profile.plist"})
        engine::SpriteFrameCache::shared().addSpriteFramesWithFile(sheet);
    OnlineController::setRequestSender([](msocket::IRequest* request) { delete request; });
    auto* user = qozuser::UserData::shared();
    user->me->name = "Player";
    user->opponent->name = "Rival";
    user->matchMaxPoints = 50;
    auto* duel = ChanllengeController::create();
    engine::Scene* scene = OnlinePlayScene::createScene(duel);
    auto* play = static_cast<OnlinePlayScene*>(scene->getChildren().front());
    director.runWithScene(scene);
    for (int i = 0; i < 30; ++i)
        director.mainLoop(0.1f);  // the start animation
    auto* question = new msocket::QuestionResponse();
    question->success = true;
    question->questionNumber = 1;
    question->content = "Which river flows through the most countries of any river in the world?";
    question->answers = {"The Danube", "The Nile", "The Amazon", "The Mekong"};
    duel->__receiveMsgResponse(question);
    question->release();
    for (int i = 0; i < 30; ++i)
        director.mainLoop(0.1f);  // shown, then answering: the clock runs
    // The right-answer stars, emitting for as long as the benchmark runs.
    if (auto* stars = engine::ParticleSystemQuad::create("star_streak.plist")) {
        stars->setDuration(-1);
        engine::ui::Button* button = play->getAnswerButtons()[0]->getButton();
        stars->setPosition(button->getContentSize().width - 20, button->getContentSize().height * 0.5f);
        button->addChild(stars);
    }
    for (int i = 0; i < 10; ++i)
        director.mainLoop(0.1f);
    return play;
}

void BM_DuelScreenUpdate(benchmark::State& state) {
    OnlinePlayScene* play = buildDuel();
    for (auto _ : state) {
        // The clock would run out after ten seconds of frames; a player sees it running.
        play->_remainingTime = OnlinePlayScene::QUESTION_TIME;
        engine::Director::shared().mainLoop(1.f / 60.f);
    }
    state.counters["clock_running"] = play->isClockRunning() ? 1 : 0;
    engine::Director::shared().reset();
}
BENCHMARK(BM_DuelScreenUpdate)->Unit(benchmark::kMicrosecond);

void BM_DuelScreenDraw480x800(benchmark::State& state) {
    buildDuel();
    engine::Image frame(480, 800);
    engine::Renderer renderer(&frame, 1.f);
    for (auto _ : state) {
        renderer.clear(engine::Color4B(0, 0, 0, 255));
        engine::Director::shared().getRunningScene()->visit(renderer, engine::AffineTransform::IDENTITY, 255);
        benchmark::DoNotOptimize(frame.getData());
    }
    engine::Director::shared().reset();
}
BENCHMARK(BM_DuelScreenDraw480x800)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
