// The leaderboards: two tabs, coins won today (ranking kind 1) and duels played this week
// (kind 3), each asked of the server when chosen; the first three rows are a podium, the others
// numbered rows, and a fixed row shows the local player's own standing. While a request is out
// the spinner turns and the tabs take no taps; a reply that does not come within the coin shop's
// response time is said, and a tab asks again.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "msocket/responses/RankingResponse.h"
#include "scenes/BaseUIScene.h"

namespace engine {
class Scene;
namespace ui {
class Button;
class Layout;
class ListView;
class Text;
}  // namespace ui
}  // namespace engine

class RankingScene : public BaseUIScene {
public:
    static constexpr const char* LAYOUT = "ranking.csb";
    static constexpr const char* TOP_ROW_LAYOUT = "rank_top_row.csb";
    static constexpr const char* NORMAL_ROW_LAYOUT = "rank_normal_row.csb";
    static constexpr const char* TAB_SELECTED = "c_btn_select.png";
    static constexpr const char* TAB_NORMAL = "c_btn_tab_normal.png";
    static constexpr int KIND_TODAY = 1;
    static constexpr int KIND_WEEK = 3;
    static constexpr float PANEL_HEIGHT = 800;
    static constexpr float SPINNER_TURN_SECONDS = 8.f;
    static constexpr float BACK_SECONDS = 0.3f;
    // Names longer than this are cut with "…" to keep to their column.
    static constexpr size_t NAME_CHARACTERS = 13;

    // A new scene named "Ranking" holding a new ranking screen.
    static engine::Scene* createScene();

    ~RankingScene() override;
    bool init() override;
    void onEnterTransitionDidFinish() override;

    void _receiveMsgResponse(engine::Ref* response) override;

    // The rows shown (podium rows first), for tests and the autoplay.
    engine::ui::ListView* getRankList() const { return _rankList; }
    bool isLoading() const;

private:
    void __showLoading();
    void __selectTab(engine::ui::Button* tab);
    void __clickedTabButton(engine::Ref* sender);
    engine::ui::Layout* __createTopRow();
    engine::ui::Layout* __createNormalRow();
    engine::ui::Layout* __createRow(const char* layout);
    void __updateListView();
    void __updateRowData(int position, const msocket::RankingResponse::Rank& rank, engine::ui::Layout* row);
    void __updateUserRowData();
    void __send(int kind);
    void __replyOverdue();

    std::vector<engine::ui::Button*> _tabButtons;  // retained
    engine::ui::Button* _backButton = nullptr;
    engine::ui::Layout* _userRow = nullptr;
    engine::ui::ListView* _rankList = nullptr;
    engine::Node* _loadingSprite = nullptr;
    engine::Node* _listFrame = nullptr;
    engine::ui::Text* _emptyText = nullptr;
    engine::ui::Text* _scoreTitle = nullptr;

    // Written on the main thread only: the receiving thread hands a copy to the posted task.
    std::vector<msocket::RankingResponse::Rank> _ranks;
    int _myRank = 0;
    std::string _myName;
    int _myLevel = 0;
    int _myPlayCount = 0;
    long _myScore = 0;
    engine::Size _tabSize;
    // The empty board's words (the same text says when no reply came).
    std::string _emptyWords;
};
