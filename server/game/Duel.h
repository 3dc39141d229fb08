// One duel between two players (or a player and a bot), run by the server: stakes taken at the
// start of each round, both StartGameRequests (or a time-out), each question against its clock,
// verdicts to both, the results block with the next question, the end with the coins settled in
// one transaction, then chat, rematch or leaving. Lives on the game loop's thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "server/content/QuestionBank.h"
#include "server/game/GameContext.h"

namespace server {

struct DuelPlayerInfo {
    int64_t id = 0;
    bool bot = false;
    std::string name;
    std::string avatar;
    int level = 1;
    int64_t coin = 0;
};

class Duel {
public:
    enum class Phase { WaitingStart, QuestionOpen, Over };

    Duel(GameContext& context, int64_t gameId, DuelPlayerInfo a, DuelPlayerInfo b, int langId);
    ~Duel();
    Duel(const Duel&) = delete;
    Duel& operator=(const Duel&) = delete;

    int64_t gameId() const { return gameId_; }
    Phase phase() const { return phase_; }
    bool running() const { return phase_ != Phase::Over; }
    bool hasBot() const { return sides_[0].info.bot || sides_[1].info.bot; }
    // The player still belongs to this duel (has not left it).
    bool has(int64_t playerId) const;
    int64_t opponentOf(int64_t playerId) const;
    int64_t playerId(int side) const { return sides_[side].info.id; }

    // Takes both stakes and sends FindingResponse to both; false (nothing taken) when a stake
    // cannot be paid.
    bool beginRound();
    void startGame(int64_t playerId);
    void answer(int64_t playerId, int answer, int questionNumber);
    void chat(int64_t playerId, const std::string& text);
    void ready(int64_t playerId);
    // The player leaves: a running round is lost by forfeit; afterwards the other player is told.
    void leave(int64_t playerId);
    void playerAway(int64_t playerId);
    void playerBack(int64_t playerId);
    // The body of ReconnectionResponse kind 2 for the player, and the clock sync that follows it.
    std::string reconnectionBody(int64_t playerId);
    std::string syncTimeText();
    // Server shutdown: a running round ends as a draw and the stakes go back.
    void shutdown();

private:
    struct Side {
        DuelPlayerInfo info;
        int points = 0;
        int choice = 0;  // 1..4 for the current question, 0 for none
        bool answered = false;
        bool started = false;
        bool ready = false;
        bool left = false;
        bool present = true;
        TimerService::TimerId graceTimer = 0;
        TimerService::TimerId botTimer = 0;
    };
    struct AskedQuestion {
        Question question;
        std::array<int, 4> shown{};  // shown position -> index into question.answers
        int rightPosition = 1;       // 1..4 as shown
    };

    Side* side(int64_t playerId);
    Side& other(const Side& s) { return &s == &sides_[0] ? sides_[1] : sides_[0]; }
    void sendBoth(const std::string& text);
    void startQuestions();
    void sendQuestion(size_t index);
    void closeQuestion();
    void judge(Side& s, int answer);
    // Ends the round; `forfeiter` (or null) loses whatever the points.
    void endRound(const Side* forfeiter, bool refund);
    std::string questionSection(const AskedQuestion& q, size_t index) const;
    void closeIfEmpty();
    void cancelTimers();

    GameContext& context_;
    int64_t gameId_;
    int langId_;
    std::array<Side, 2> sides_;
    Phase phase_ = Phase::Over;
    std::vector<AskedQuestion> questions_;
    size_t current_ = 0;
    int lastRightPosition_ = 0;
    int64_t clockStartMs_ = 0;  // when the client's answer clock starts
    int64_t deadlineMs_ = 0;
    int rounds_ = 0;
    TimerService::TimerId startTimer_ = 0;
    TimerService::TimerId questionTimer_ = 0;
    bool closed_ = false;
};

}  // namespace server
