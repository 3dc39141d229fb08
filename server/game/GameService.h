// The game rules behind the connections: one entry point per connection event (opened, one
// request message text, closed), answered through the Session interface. Owns the players
// online, the matchmaking queue, the duels and the missions. Not thread-safe by design: the
// network layer calls it only on the game loop's thread, so the rules need no locks.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/game/Duel.h"
#include "server/game/GameContext.h"
#include "server/game/Mission.h"
#include "server/game/Session.h"
#include "server/net/LogThrottle.h"
#include "server/social/SocialGraph.h"

namespace server {

class GameService : public GameContext {
public:
    GameService(const ServerConfig& config, Storage& storage, QuestionBank& questions, TimerService& timers,
                uint32_t seed = std::random_device{}());
    ~GameService() override;

    // The social network that confirms social logins and invitations; without one, social
    // logins and the invitation reward are refused. Not owned; set before the first request.
    void setSocialGraph(SocialGraph* social) { social_ = social; }
    // Every reply goes through `gate` with its connection and player (0 before a login); the gate
    // runs the send now or later, keeping a connection's order. The running server holds a reply
    // until the storage changes of its player are committed.
    using ReplyGate = std::function<void(const Session*, int64_t playerId, std::function<void()>)>;
    void setReplyGate(ReplyGate gate) { gate_ = std::move(gate); }

    void onOpen(const std::shared_ptr<Session>& session);
    // One request message text (code, 0x04, args). Unknown or malformed requests get a log line
    // and, where the client can take one, a failed reply; nothing else changes.
    void onRequest(const std::shared_ptr<Session>& session, const std::string& messageText);
    void onClose(const std::shared_ptr<Session>& session);
    // The storage lost changes of these players: anything they were told since may not be kept,
    // so their connections are closed and take no further reply; a new login reads them again.
    void storageLost(const std::vector<int64_t>& players);
    // Ends running duels and missions with their bookkeeping done. Call before destruction.
    void shutdown();

    size_t playersOnline() const;
    size_t runningDuels() const;
    size_t queuedPlayers() const { return queue_.size(); }

    // GameContext
    const ServerConfig& config() const override { return config_; }
    TimerService& timers() override { return timers_; }
    Storage& storage() override { return storage_; }
    QuestionBank& questions() override { return questions_; }
    std::mt19937& random() override { return random_; }
    void sendToPlayer(int64_t playerId, const std::string& text) override;
    bool isPresent(int64_t playerId) override;
    void duelClosed(Duel& duel) override;
    void missionClosed(Mission& mission) override;
    void dropPlayer(int64_t playerId) override { storageLost({playerId}); }

private:
    struct Player {
        PlayerRecord record;
        int langId = 2;
        std::shared_ptr<Session> session;  // null while away
        std::string lastPeer;
        int64_t awaySinceMs = 0;
        int64_t duelId = 0;     // duel the player belongs to (running or finished), 0 for none
        int64_t missionId = 0;  // running mission, 0 for none
        bool queued = false;
        TimerService::TimerId botTimer = 0;
        TimerService::TimerId forgetTimer = 0;
        int64_t invitedBy = 0;  // pending challenge invitation
        std::string resumeSecret;  // handed out with the last login; proves a ReconnectionRequest
        std::string socialToken;   // the confirmed access token of a social login (memory only)
    };
    struct Connection {
        std::shared_ptr<Session> session;
        int64_t playerId = 0;
        bool invalidated = false;  // replaced by a later login of the same account
        bool storageLost = false;  // closed because a change it was told of was not kept
    };
    using Fields = std::vector<std::string>;

    void dispatch(Connection& connection, int code, const Fields& args);
    Player* loggedIn(Connection& connection);
    void send(Connection& connection, const std::string& text);
    void deliver(const std::shared_ptr<Session>& session, int64_t playerId, const std::string& text);

    void handleLogin(Connection& connection, const Fields& args);
    void completeLogin(Connection& connection, int type, const std::string& account, const std::string& name,
                       int langId, const std::string& socialToken);
    void rewardInvitations(Connection& connection, Player& player, const std::vector<std::string>& names);
    // The connection of a session that may have closed while the social network answered.
    Connection* connectionOf(const std::shared_ptr<Session>& session);
    void handleReconnection(Connection& connection, const Fields& args);
    void handleLogout(Connection& connection, Player& player);
    void handleUserInfo(Connection& connection, const Fields& args);
    void handleChangeAvatar(Connection& connection, Player& player, const Fields& args);
    void handleStatistic(Connection& connection, const Fields& args);
    void handleRanking(Connection& connection, Player& player, const Fields& args);
    void handleGetMission(Connection& connection, Player& player);
    void handleNewMission(Connection& connection, Player& player, const Fields& args);
    void handleFinding(Connection& connection, Player& player);
    void handleStartGame(Connection& connection, Player& player, const Fields& args);
    void handleAnswer(Connection& connection, Player& player, const Fields& args);
    void handleCancel(Connection& connection, Player& player, const Fields& args);
    void handleReady(Player& player, const Fields& args);
    void handleChat(Player& player, const Fields& args);
    void handleFreeCharge(Connection& connection, Player& player, const Fields& args);
    void handleIAPCharge(Connection& connection, Player& player, const Fields& args);
    void handleInvite(Player& player, const Fields& args);
    void handleAnswerInviting(Player& player, const Fields& args);
    void handleOnlineList(Connection& connection, Player& player);

    std::string loginBody(const Player& player);
    int64_t runningGameOf(const Player& player);
    Duel* duelOf(const Player& player);
    Mission* missionOf(const Player& player);
    void attach(Connection& connection, Player& player);
    void playerGone(Player& player);
    void leaveQueue(Player& player);
    void tryMatch();
    void matchWithBot(int64_t playerId);
    bool startDuel(Player& a, Player* b);
    DuelPlayerInfo infoOf(const Player& player) const;
    void destroyLater(int64_t duelId, int64_t missionId);
    int64_t today() const;

    ServerConfig config_;
    Storage& storage_;
    QuestionBank& questions_;
    TimerService& timers_;
    std::mt19937 random_;
    std::unordered_map<Session*, Connection> connections_;
    std::unordered_map<int64_t, Player> players_;
    std::deque<int64_t> queue_;
    std::map<int64_t, std::unique_ptr<Duel>> duels_;
    std::map<int64_t, std::unique_ptr<Mission>> missions_;
    int64_t nextBotId_ = -1;
    bool shuttingDown_ = false;
    SocialGraph* social_ = nullptr;
    ReplyGate gate_;
    // Any client can send malformed requests at the rate limit: their lines are counted.
    LogThrottle malformedLog_;
};

}  // namespace server
