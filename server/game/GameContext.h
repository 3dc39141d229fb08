// What a duel or a mission needs from the game service around it. Implemented by GameService;
// everything runs on the game loop's thread.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "server/config/ServerConfig.h"
#include "server/content/QuestionBank.h"
#include "server/game/TimerService.h"
#include "server/storage/Storage.h"

namespace server {

class Duel;
class Mission;

class GameContext {
public:
    virtual ~GameContext() = default;
    virtual const ServerConfig& config() const = 0;
    virtual TimerService& timers() = 0;
    virtual Storage& storage() = 0;
    virtual QuestionBank& questions() = 0;
    virtual std::mt19937& random() = 0;
    // Sends a response text to a player's current connection; nothing when the player is away.
    virtual void sendToPlayer(int64_t playerId, const std::string& text) = 0;
    virtual bool isPresent(int64_t playerId) = 0;
    // Closes the player's connection without a further reply: what they would be told was not
    // kept by the storage.
    virtual void dropPlayer(int64_t playerId) = 0;
    // The duel has no players left and can be destroyed (after the current call returns).
    virtual void duelClosed(Duel& duel) = 0;
    // The mission is over and can be destroyed (after the current call returns).
    virtual void missionClosed(Mission& mission) = 0;
};

}  // namespace server
