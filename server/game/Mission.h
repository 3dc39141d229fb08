// The day's mission for one player: the fee is paid when it is created, then questions one after
// another (each answer judged in the next QuestionResponse) until the time limit, when the
// server sends MissionEndResponse and pays the reward if the target was reached.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "server/content/QuestionBank.h"
#include "server/game/GameContext.h"

namespace server {

class Mission {
public:
    Mission(GameContext& context, int64_t gameId, int64_t playerId, int langId);
    ~Mission();
    Mission(const Mission&) = delete;
    Mission& operator=(const Mission&) = delete;

    int64_t gameId() const { return gameId_; }
    int64_t playerId() const { return playerId_; }
    bool started() const { return started_; }

    void start();
    void answer(int answer, int questionNumber);
    // Giving up: recorded as a lost mission, no reward.
    void cancel();
    // Server shutdown: the mission ends now and is judged by what was reached.
    void shutdown();
    std::string reconnectionBody();
    std::string syncTimeText();

private:
    struct AskedQuestion {
        Question question;
        std::array<int, 4> shown{};
        int rightPosition = 1;
    };
    // What the screen shows before the question's title: nothing (the first question), the
    // verdict of an answer, or its own time-out.
    enum class Before { START, ANSWER, TIMEOUT };
    void sendQuestion(const std::string& results, Before before);
    void questionTimedOut();
    void finish(bool gaveUp);
    int64_t missionRemainingMs();
    int64_t questionRemainingMs();

    GameContext& context_;
    int64_t gameId_;
    int64_t playerId_;
    int langId_;
    bool started_ = false;
    bool over_ = false;
    std::vector<Question> pool_;
    size_t drawn_ = 0;
    AskedQuestion current_;
    int questionNumber_ = 0;
    int correct_ = 0;
    int lastRightPosition_ = 0;
    int64_t endsAtMs_ = 0;
    int64_t clockStartMs_ = 0;  // when the client's answer clock starts
    int64_t deadlineMs_ = 0;
    TimerService::TimerId endTimer_ = 0;
    TimerService::TimerId questionTimer_ = 0;
};

}  // namespace server
