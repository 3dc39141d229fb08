// One frame of the leaderboard while its list of 51 rows (three podium rows, 48 numbered rows,
// names of every length) is dragged up and down: the update and the software-rendered frame
// of the 338 × 600 window. Smooth scrolling means well under 16.7 ms per frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ListView.h"
#include "msocket/MessageText.h"
#include "msocket/responses/RankingResponse.h"
#include "scenes/RankingScene.h"

namespace {

constexpr int ROWS = 51;

// The body of a ranking reply, as the server writes it: the player's own row, then the board.
std::string rankingBody() {
    std::vector<std::string> rows;
    for (int i = 1; i <= ROWS; ++i) {
        std::string name = i % 3 == 0 ? "Bartholomew Maximilian Featherstonehaugh" : "Mỹ Linh " + std::to_string(i);
        rows.push_back(msocket::join({std::to_string(1000 + i), std::to_string(i), name, std::to_string(1 + i % 30),
                                      std::to_string(5000000 / i), std::to_string(100 - i)},
                                     msocket::SEP_FIELD));
    }
    const std::string mine = msocket::join({"1", "7", "Player7", "12", "714285", "93"}, msocket::SEP_FIELD);
    return mine + msocket::SEP_SECTION + msocket::join(rows, msocket::SEP_RECORD);
}

RankingScene* showBoard() {
    engine::Director& director = engine::Director::shared();
    director.reset();
    director.setFrameSize(engine::Size(338, 600));
    director.setDesignResolutionSize(480, 800, engine::ResolutionPolicy::FIXED_HEIGHT);
    const std::string client = std::string(QV_SOURCE_DIR) + "/content/client/";
    engine::FileUtils::shared().setSearchPaths({client + "res/", client + "view/", client + "language/"});
    engine::SpriteFrameCache::shared().addSpriteFramesWithFile("ranking.plist");
    engine::Scene* scene = RankingScene::createScene();
    director.runWithScene(scene);
    director.mainLoop(0.f);
    auto* screen = dynamic_cast<RankingScene*>(scene->getChildren().front());
    msocket::RankingResponse prototype;
    auto* reply = static_cast<msocket::RankingResponse*>(prototype.parse(true, rankingBody()));
    reply->msgId = msocket::RankingResponse::CODE;
    reply->success = true;
    screen->_receiveMsgResponse(reply);
    reply->release();
    director.mainLoop(0.f);
    return screen;
}

void BM_RankingScrollFrame51Rows(benchmark::State& state) {
    engine::setLogToStderr(false);
    RankingScene* screen = showBoard();
    engine::ui::ListView* list = screen->getRankList();
    if (list == nullptr || list->getItems().size() != ROWS) {
        state.SkipWithError("the board did not fill");
        return;
    }
    engine::Image frame;
    float step = 12.f;
    for (auto _ : state) {
        // A steady drag, turning at either end.
        if (list->getScrollOffset() + step > list->getMaxScrollOffset() || list->getScrollOffset() + step < 0)
            step = -step;
        list->scrollBy(step);
        engine::Director::shared().mainLoop(1.f / 60.f);
        engine::utils::renderFrame(frame);
        benchmark::DoNotOptimize(frame.getData());
    }
    engine::Director::shared().reset();
    engine::AutoreleasePool::current().drain();
}
BENCHMARK(BM_RankingScrollFrame51Rows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
