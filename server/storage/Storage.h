// What the game rules keep across restarts: players, coins with their ledger, results, rewards,
// invitations and push tokens. An interface so that a second database backend can be added
// without touching the rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct PlayerRecord {
    int64_t id = 0;
    int loginType = 1;  // 1 device, 2 social network
    std::string account;
    std::string name;
    std::string avatar;  // "1".."12", or the social-network id for a social account's photo
    int64_t coin = 0;
    int level = 1;
    int64_t experience = 0;
};

// Game modes of the statistics.
enum class GameMode { Practice = 1, Mission = 2, Challenge = 3 };

struct StatisticRow {
    int mode = 0;
    int wins = 0;
    int losses = 0;
};

struct RankRow {
    int64_t userId = 0;
    int rank = 0;
    std::string name;
    int level = 1;
    int64_t score = 0;
    int playCount = 0;
};

// One side of a finished duel, settled in one transaction with the other side.
struct DuelSide {
    int64_t playerId = 0;
    int64_t coinChange = 0;  // the duel's net result for the player, as recorded and ranked
    int64_t payout = 0;      // coins credited now: the stakes were taken when the duel began
    int64_t experience = 0;
    int points = 0;
    bool won = false;
    bool lost = false;
    bool bot = false;  // bots have no account: nothing is written for them
};

struct DuelSettlement {
    int64_t gameId = 0;
    DuelSide a, b;
    int64_t endedAt = 0;  // Unix seconds
};

// A coin change's outcome: the new balance, or refused (unknown player, balance would go below 0).
struct CoinChange {
    bool ok = false;
    int64_t balance = 0;
    int64_t round = 0;  // the ledger row's round within its game (a duel's stakes count rounds)
};

// Kinds of game that hold coins until they are settled.
enum class HeldKind { DuelStake = 1, MissionFee = 2 };

// Coins a game took from a player and has not settled yet; given back when the server starts
// after dying with the game unsettled.
struct HeldCoins {
    int64_t gameId = 0;
    int64_t playerId = 0;
    HeldKind kind = HeldKind::DuelStake;
    int64_t amount = 0;
};

// A mission's start: refused for want of coins or because the day's missions are used up.
struct MissionStart {
    enum class Outcome { Started, NotEnoughCoins, DailyCapReached, UnknownPlayer };
    Outcome outcome = Outcome::UnknownPlayer;
    int64_t balance = 0;
};

// A store purchase's grant: each receipt (by its store order id) is granted once.
struct PurchaseGrant {
    enum class Outcome { Granted, AlreadyGranted, UnknownPlayer };
    Outcome outcome = Outcome::UnknownPlayer;
    int64_t balance = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    // Finds the account or creates it with the starting coins, level 1 and the given avatar.
    virtual PlayerRecord loginPlayer(int loginType, const std::string& account, const std::string& name,
                                     int64_t startingCoins, const std::string& avatar) = 0;
    virtual std::optional<PlayerRecord> player(int64_t id) = 0;
    virtual bool setAvatar(int64_t id, const std::string& avatar) = 0;

    // Every coin change: one transaction with its ledger row; refused when the balance would be negative.
    virtual CoinChange changeCoins(int64_t playerId, int64_t delta, const std::string& reason, int64_t gameId) = 0;
    // Takes `stake` from every player for a duel, with a ledger row each, in one transaction:
    // all or nothing; the stakes stay held until settleDuel. On success `balances` holds the new
    // balances in order.
    virtual bool takeStakes(int64_t gameId, const std::vector<int64_t>& playerIds, int64_t stake,
                            std::vector<int64_t>& balances) = 0;
    // Both sides' payouts with their ledger rows, experience, statistics and the duel's record in
    // one transaction, which also releases the held stakes. False (and nothing written) on failure.
    virtual bool settleDuel(const DuelSettlement& settlement) = 0;
    // Takes the mission's fee (held until finishMission) and counts the start against the
    // player's `dailyCap` missions of `day`, in one transaction; nothing is written when refused.
    virtual MissionStart startMission(int64_t playerId, int64_t gameId, int64_t fee, int64_t day, int dailyCap) = 0;
    // Missions the player started on `day` (days since the epoch).
    virtual int missionsStarted(int64_t playerId, int64_t day) = 0;
    // A mission's result and its reward (0 for none) in one transaction, which releases the fee.
    virtual CoinChange finishMission(int64_t playerId, int64_t gameId, bool won, int64_t reward) = 0;
    // Gives back every stake and fee still held by a game that was never settled (the server
    // died during it), each with a ledger row, all in one transaction; a given-back mission no
    // longer counts against its day. Returns what was given back. Run at start-up, before any game.
    virtual std::vector<HeldCoins> refundUnsettled() = 0;

    // A new game id, unique across restarts.
    virtual int64_t newGameId(int kind) = 0;

    virtual std::vector<StatisticRow> statistics(int64_t playerId) = 0;
    // kind 1: coins won by duels on the day that starts at `since` (Unix seconds); kind 3: duels
    // completed in the week (Monday to Sunday) that starts at `since`. The top `limit` rows.
    virtual std::vector<RankRow> ranking(int kind, int64_t since, int limit) = 0;
    // The player's own row of that ranking (rank 0 when unranked).
    virtual RankRow rankOf(int64_t playerId, int kind, int64_t since) = 0;

    // Reward offers: claims of `kind` on `day` (days since the epoch).
    virtual int rewardClaims(int64_t playerId, int kind, int64_t day) = 0;
    // Grants `coins` if fewer than `maxClaims` were made that day; the claim and the coins in one transaction.
    virtual CoinChange claimReward(int64_t playerId, int kind, int64_t day, int maxClaims, int64_t coins) = 0;
    // Rewards each friend name not invited before, up to `dailyCap` friends per day; returns the coins granted.
    virtual int64_t rewardInvitedFriends(int64_t playerId, const std::vector<std::string>& names, int64_t day,
                                         int dailyCap, int64_t coinsPerFriend) = 0;

    // Grants a verified purchase's coins once per store order: the purchase row and the coins
    // with their ledger row in one transaction; a second grant of the same order changes nothing.
    virtual PurchaseGrant grantPurchase(int64_t playerId, const std::string& order, const std::string& pack,
                                        int64_t coins) = 0;

    virtual bool storePushToken(const std::string& name, const std::string& regId, const std::string& type) = 0;
};

}  // namespace server
