// Every setting of the game server, read from a key=value file, QUORVANTA_* environment variables
// and command-line flags, in that order of precedence from weakest to strongest.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/store/StoreReceipt.h"

namespace server {

struct ServerConfig {
    std::string listen = "127.0.0.1";
    int gamePort = 6868;
    int httpPort = 8080;
    std::string dataDir = "quorvanta-data";
    // The database: empty for the SQLite file in dataDir, or a postgresql:// connection string
    // (which may hold a password: never shown or logged in the clear).
    std::string database;
    std::string contentDir = "content/www";
    // The private bank of duels and missions, never served. Empty: the "match" folder next to a
    // content folder named .../content/www (see resolveMatchDir).
    std::string matchDir;
    int ioThreads = 0;  // 0: one event loop per CPU the process may run on

    // Accounts and coins.
    long startingCoins = 5000;
    long stake = 1000;

    // Duels.
    int duelQuestions = 5;
    int questionSeconds = 10;
    int questionLeadMs = 1200;     // the client shows a question this long before its clock runs
    int resultDisplayMs = 1500;    // and the closed question's results this long before that
    // A duel starts without the second StartGameRequest after this. The client sends its request
    // 1.5 s after the duel screen is shown, which comes some 6 s after the match (the matchmaking
    // screen shows both players and flies the stake into the pot first).
    int startTimeoutSeconds = 15;
    int botAfterSeconds = 0;       // a lone player waiting this long gets a bot; 0: no bots
    int graceSeconds = 30;         // a player away longer than this loses the running duel
    int resumeWindowSeconds = 300; // a dropped session can be resumed by reconnection this long
    int minAnswerMs = 1000;        // an answer sooner than this after the clock starts is refused

    // The day's mission.
    int missionId = 1;
    int missionTarget = 10;
    int missionSeconds = 90;
    long missionFee = 500;
    long missionReward = 2000;
    int missionsPerDay = 1;
    // How long the offline screen shows things between a mission's questions, so that the
    // server's answer clock never starts after the one on screen: the question's title before
    // its clock, and before that the verdict of an answer (1.6 s for a right one) or the screen's
    // own time-out (3.3 s from the screen's time-out, which comes the grace before the server's).
    // Answers arriving the grace late after the clock ran out (the trip, the screen's poll) count.
    int missionLeadMs = 1500;
    int missionResultMs = 1600;
    int missionTimeoutResultMs = 2800;
    int missionGraceMs = 500;

    // Rewards.
    int rewardLikeOffers = 1;
    long rewardLikeCoins = 500;
    int rewardShareOffers = 1;
    long rewardShareCoins = 300;
    int rewardVideoOffers = 3;
    long rewardVideoCoins = 200;
    long practiceFee = 200;
    long inviteRewardCoins = 100;
    int inviteDailyCap = 20;
    // The social network (quorvanta-sandbox or a service with the same API) that confirms
    // social logins and the invitations behind the invitation reward.
    std::string sandboxUrl;
    int socialTimeoutMs = 3000;
    // Testing only: without a social network, a social login is taken at its word (the old
    // behaviour, for tests that need named players). Off by default.
    bool uncheckedSocialLogins = false;
    bool sandboxCharges = false;
    long sandboxChargeCoins = 10000;
    // The key store receipts are signed with (HMAC-SHA256). The default is the sandbox store's
    // public key, for tests only: with a store in use (sandboxUrl set) the server refuses to
    // start with it unless allowTestReceiptKey is on, and without one it grants no purchase.
    std::string storeReceiptKey = store::DEFAULT_RECEIPT_KEY;
    bool allowTestReceiptKey = false;
    std::string adId1 = "ad-unit-banner";
    std::string adId2 = "ad-unit-interstitial";
    std::string adId3 = "ad-unit-video";

    // Protection of the server against one connection.
    int requestsPerSecond = 50;
    int requestBurst = 100;
    std::size_t maxOutgoingBytes = 1 << 20;
    int maxConnections = 0;  // 0: from the descriptor limit (see defaultMaxConnections)

    // Protection of the content web service against slow clients.
    int httpThreads = 32;
    int httpConnectionsPerAddress = 8;
    int httpHeaderSeconds = 5;   // a request's headers must be complete this long after it may start
    int httpTimeoutSeconds = 5;  // one read or write may wait this long
    int maxConnectionsPerAddress = 128;  // 0: no cap
    // Game connections are closed past these deadlines (0: off).
    int frameTimeoutMs = 5000;   // a frame begun and not completed
    int loginTimeoutMs = 15000;  // no login or resumption since the connection was made
    int idleTimeoutMs = 60000;   // nothing received; the client pings every 18 s
};

// The outcome of reading the settings: a config, or an error text for the user; `helpRequested`
// when --help was given (the caller prints helpText() and exits).
struct ConfigResult {
    ServerConfig config;
    std::string error;
    bool helpRequested = false;
};

// Reads --config FILE (if given), then the environment, then the flags.
ConfigResult loadServerConfig(const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& environment);

// Applies one key=value setting (keys as the flags without "--"); false with an error otherwise.
bool applySetting(ServerConfig& config, const std::string& key, const std::string& value, std::string& error);

std::string helpText();

// The game connections a server may hold with `descriptorLimit` descriptors: what is left after
// the database, the logs, the listeners, the event loops and the content service's workers and
// connections, and never less than a quarter of the limit.
int defaultMaxConnections(long long descriptorLimit, int ioThreads, int httpThreads);

// Fills an empty matchDir from contentDir (.../content/www gives .../content/match) and checks
// that the private bank is not the served folder; false with an error for the user otherwise.
bool resolveMatchDir(ServerConfig& config, std::string& error);

}  // namespace server
