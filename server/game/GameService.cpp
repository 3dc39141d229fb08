/*
 * Turns the clients' request texts into actions on players, duels and missions, and serves as the
 * context through which the games reach timers, storage and players. onRequest splits a text,
 * dispatch checks login and numeric fields, and a handler does the work. connections_ knows the
 * open sessions and players_ the accounts; attach links the two and playerGone undoes the player's
 * side of it. Replies go out through deliver, which can hold them behind a gate. Games are owned
 * by the maps here and are destroyed from a timer, not inside their own calls.
 */
#include "server/game/GameService.h"

#include "server/game/DuelBot.h"

#include <chrono>
#include <set>

#include "engine/base/Log.h"
#include "msocket/MessageText.h"
#include "engine/base/Base64.h"
#include "server/game/MessageCodes.h"
#include "server/game/ResponseText.h"
#include "server/game/ResumeSecret.h"

namespace server {
namespace {

std::string num(int64_t value) { return std::to_string(value); }

// A numeric request field: optional minus and decimal digits only. The client always writes
// numbers this way, so anything else is a damaged or forged request.
bool numberAt(const std::vector<std::string>& args, size_t index, int64_t& out) {
    // A missing field fails just like a damaged one, and out is left untouched on failure.
    if (index >= args.size()) return false;
    const std::string& text = args[index];
    size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    // Refuses an empty field, a lone minus and more than 10 digits. The largest value that passes,
    // 9999999999, fits easily into 64 bits.
    if (text.size() == start || text.size() - start > 10) return false;
    for (size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    out = msocket::toLong(text);
    return true;
}

// Requests that need no login: the keep-alive, the login itself and the resumption of a session.
bool needsLogin(int code) { return code != code::PING && code != code::LOGIN && code != code::RECONNECTION; }

// Codes whose reply class keeps a failure text; other failures are only logged.
bool hasReply(int code) {
    switch (code) {
        case code::RECONNECTION: case code::QUESTION: case code::ANSWER: case code::READY:
        case code::LOGIN: case code::FREE_CHARGE: case code::GET_MISSION: case code::NEW_MISSION:
        case code::USER_INFO: case code::RANKING: case code::IAP_CHARGE: case code::FINDING:
        case code::STATISTIC: case code::CHANGE_AVATAR: case code::CANCEL_GAME:
            return true;
        default:
            return false;
    }
}

}  // namespace

GameService::GameService(const ServerConfig& config, Storage& storage, QuestionBank& questions, TimerService& timers,
                         uint32_t seed)
    : config_(config), storage_(storage), questions_(questions), timers_(timers), random_(seed) {}

// Settles running games unless shutdown() has already done so, then cancels the players' own
// timers, which shutdown() leaves alone and whose callbacks capture this.
GameService::~GameService() {
    if (!shuttingDown_) shutdown();
    for (auto& [id, player] : players_) {
        timers_.cancel(player.botTimer);
        timers_.cancel(player.forgetTimer);
    }
}

// Counts only players with a session; players_ also keeps the records of those who may still come
// back.
size_t GameService::playersOnline() const {
    size_t count = 0;
    for (const auto& [id, player] : players_) count += player.session ? 1 : 0;
    return count;
}

// A finished duel may stay in the map while its players decide on a rematch, so it is not counted.
size_t GameService::runningDuels() const {
    size_t count = 0;
    for (const auto& [id, duel] : duels_) count += duel->running() ? 1 : 0;
    return count;
}

// Counts days since 1 January 1970 in UTC, so daily caps and offers start afresh at midnight UTC:
// second 172800 begins day 2.
int64_t GameService::today() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() /
           86400;
}

// try_emplace leaves an existing entry as it is, so a repeated open does not wipe a login. Player
// id 0 stands for nobody logged in.
void GameService::onOpen(const std::shared_ptr<Session>& session) {
    connections_.try_emplace(session.get(), Connection{session, 0, false});
}

void GameService::onClose(const std::shared_ptr<Session>& session) {
    auto it = connections_.find(session.get());
    if (it == connections_.end()) return;
    // Copied because the erase on the next line destroys the entry.
    Connection connection = it->second;
    connections_.erase(it);
    // An invalidated connection has lost its player to a newer one, so its closing must not send
    // that player away.
    if (connection.invalidated || connection.playerId == 0) return;
    auto player = players_.find(connection.playerId);
    if (player != players_.end() && player->second.session == session) playerGone(player->second);
}

// The one way out for replies. Without a gate the text is sent at once; with one, the gate gets a
// callback that sends it later. The callback holds the session and its own copy of the text, so
// neither depends on the caller any more.
void GameService::deliver(const std::shared_ptr<Session>& session, int64_t playerId, const std::string& text) {
    if (!gate_) return session->send(text);
    // Checked again when a held reply runs: the storage may lose a change in between.
    auto open = [this](const std::shared_ptr<Session>& to) {
        // The map is keyed by raw address, which a new session may reuse, so the session itself is
        // compared too. Only a connection known to have lost its storage is blocked.
        auto it = connections_.find(to.get());
        return it == connections_.end() || it->second.session != to || !it->second.storageLost;
    };
    if (!open(session)) return;
    gate_(session.get(), playerId, [session, text, open] {
        if (open(session)) session->send(text);
    });
}

void GameService::storageLost(const std::vector<int64_t>& players) {
    for (int64_t id : players) {
        auto player = players_.find(id);
        // A player without a connection has nothing to close.
        if (player == players_.end() || !player->second.session) continue;
        auto connection = connections_.find(player->second.session.get());
        if (connection == connections_.end() || connection->second.storageLost) continue;
        // Marked before closing: from here on, held replies are dropped and further requests are
        // ignored. The mark also keeps a second report for the same player from closing the
        // connection twice.
        connection->second.storageLost = true;
        engine::log("storage: changes of player %lld were not kept; closing the connection from %s",
                    static_cast<long long>(id), player->second.session->peerAddress().c_str());
        player->second.session->close();
    }
}

// An invalidated connection no longer speaks for its player, so its replies pass the gate under
// player id 0.
void GameService::send(Connection& connection, const std::string& text) {
    deliver(connection.session, connection.invalidated ? 0 : connection.playerId, text);
}

// Does nothing for a player who is unknown or has no session. The duels rely on this and keep
// sending while a player is away.
void GameService::sendToPlayer(int64_t playerId, const std::string& text) {
    auto it = players_.find(playerId);
    if (it != players_.end() && it->second.session) deliver(it->second.session, playerId, text);
}

bool GameService::isPresent(int64_t playerId) {
    auto it = players_.find(playerId);
    return it != players_.end() && it->second.session != nullptr;
}

// Gives null for a connection without a login, for one replaced by a newer login, and for a player
// whose record has been dropped meanwhile.
GameService::Player* GameService::loggedIn(Connection& connection) {
    if (connection.playerId == 0 || connection.invalidated) return nullptr;
    auto it = players_.find(connection.playerId);
    return it == players_.end() ? nullptr : &it->second;
}

void GameService::onRequest(const std::shared_ptr<Session>& session, const std::string& messageText) {
    auto it = connections_.find(session.get());
    // A request may come from a session that was not announced; it is registered here, so the code
    // below has an entry to work with.
    if (it == connections_.end()) onOpen(session), it = connections_.find(session.get());
    Connection& connection = it->second;
    if (connection.storageLost) return;  // closing: what it still sent changes nothing
    std::vector<std::string> parts = msocket::split(messageText, msocket::SEP_BODY);
    std::vector<std::string> head = parts.empty() ? std::vector<std::string>{} : msocket::split(parts[0], msocket::SEP_FIELD);
    int64_t code = 0;
    if (!numberAt(head, 0, code) || code <= 0) {
        // The throttle decides whether this line is written and supplies the number of requests
        // held back since the last one, so a stream of damaged requests does not flood the log.
        if (long held = 0; malformedLog_.allow(LogThrottle::Clock::now(), held))
            engine::log("request: no message code in %zu bytes from %s (%ld more malformed requests since the last such "
                        "line)",
                        messageText.size(), session->peerAddress().c_str(), held);
        return;
    }
    Fields args = parts.size() > 1 ? msocket::split(parts[1], msocket::SEP_FIELD) : Fields{};
    // An exception in a handler ends this request only. The client hears of it if the reply class
    // for the code can carry a failure text.
    try {
        dispatch(connection, static_cast<int>(code), args);
    } catch (const std::exception& error) {
        engine::log("request %lld failed: %s", static_cast<long long>(code), error.what());
        if (hasReply(static_cast<int>(code))) send(connection, failedResponse(static_cast<int>(code), "server error"));
    }
}

// The order matters: ping, login and reconnection must work without a player, everything after
// them needs one, and the numeric fields are checked before a handler sees them.
void GameService::dispatch(Connection& connection, int code, const Fields& args) {
    if (code == code::PING) {
        send(connection, okResponse(code::PING));
        return;
    }
    if (code == code::LOGIN) return handleLogin(connection, args);
    if (code == code::RECONNECTION) return handleReconnection(connection, args);
    Player* player = loggedIn(connection);
    if (!player) {
        if (!needsLogin(code)) return;
        if (long held = 0; malformedLog_.allow(LogThrottle::Clock::now(), held))
            engine::log("request %d without a valid session from %s (%ld more malformed requests since the last such "
                        "line)",
                        code, connection.session->peerAddress().c_str(), held);
        send(connection, failedResponse(code::SESSION_INVALID, "session invalid"));
        return;
    }
    // Numeric args are checked once here, by the number each request must carry.
    static const std::map<int, size_t> numericFields = {
        {code::ANSWER, 3}, {code::INVITE, 1}, {code::ANSWER_INVITING, 2}, {code::CANCEL_GAME, 1},
        {code::START_GAME, 1}, {code::READY, 1}, {code::CHANGE_AVATAR, 1}, {code::CHAT, 1},
        {code::FREE_CHARGE, 1}, {code::NEW_MISSION, 1}, {code::STATISTIC, 1}, {code::USER_INFO, 1},
        {code::RANKING, 1}, {code::IAP_CHARGE, 1}};
    // The number is how many leading fields must be numeric: an answer needs three, the game id,
    // the choice and the question number. The handlers index that many args without testing the
    // size, so a handler that reads another numeric field needs a higher count here.
    if (auto rule = numericFields.find(code); rule != numericFields.end()) {
        int64_t unused = 0;
        for (size_t i = 0; i < rule->second; ++i)
            if (!numberAt(args, i, unused)) {
                if (long held = 0; malformedLog_.allow(LogThrottle::Clock::now(), held))
                    engine::log("request %d from player %lld: field %zu is not a number (%ld more malformed requests "
                                "since the last such line)",
                                code, static_cast<long long>(player->record.id), i + 1, held);
                if (hasReply(code)) send(connection, failedResponse(code, "malformed request"));
                return;
            }
    }
    // Handlers that get no connection, such as ready and chat, reply through the duel or the
    // player's session.
    switch (code) {
        case code::LOGOUT: return handleLogout(connection, *player);
        case code::USER_INFO: return handleUserInfo(connection, args);
        case code::CHANGE_AVATAR: return handleChangeAvatar(connection, *player, args);
        case code::STATISTIC: return handleStatistic(connection, args);
        case code::RANKING: return handleRanking(connection, *player, args);
        case code::GET_MISSION: return handleGetMission(connection, *player);
        case code::NEW_MISSION: return handleNewMission(connection, *player, args);
        case code::FINDING: return handleFinding(connection, *player);
        case code::START_GAME: return handleStartGame(connection, *player, args);
        case code::ANSWER: return handleAnswer(connection, *player, args);
        case code::CANCEL_GAME: return handleCancel(connection, *player, args);
        case code::READY: return handleReady(*player, args);
        case code::CHAT: return handleChat(*player, args);
        case code::FREE_CHARGE: return handleFreeCharge(connection, *player, args);
        case code::IAP_CHARGE: return handleIAPCharge(connection, *player, args);
        case code::INVITE: return handleInvite(*player, args);
        case code::ANSWER_INVITING: return handleAnswerInviting(*player, args);
        case code::ONLINE_LIST: return handleOnlineList(connection, *player);
        default:
            // The client skips replies it has no handler for; the answer only says "not understood".
            if (long held = 0; malformedLog_.allow(LogThrottle::Clock::now(), held))
                engine::log("request: unknown message code %d from player %lld (%ld more malformed requests since the "
                            "last such line)",
                            code, static_cast<long long>(player->record.id), held);
            send(connection, failedResponse(code, "unknown message"));
            return;
    }
}

// ---- accounts ----

void GameService::attach(Connection& connection, Player& player) {
    // The older connection is only marked, not closed. It stays in connections_, but loggedIn()
    // now returns null for it.
    if (player.session && player.session != connection.session) {
        // A second login of the account: the older connection's next request gets 9999.
        auto older = connections_.find(player.session.get());
        if (older != connections_.end()) older->second.invalidated = true;
        engine::log("session: player %lld logged in again; the older connection is invalidated",
                    static_cast<long long>(player.record.id));
    }
    // A connection that switches accounts first gives up its former player, as if that one had
    // disconnected. This has to run before playerId is overwritten below.
    if (connection.playerId != 0 && connection.playerId != player.record.id) {
        auto previous = players_.find(connection.playerId);
        if (previous != players_.end() && previous->second.session == connection.session) playerGone(previous->second);
    }
    connection.playerId = player.record.id;
    connection.invalidated = false;
    player.session = connection.session;
    player.session->loggedIn();
    player.lastPeer = connection.session->peerAddress();
    // The player is back, so the record must not be dropped when the resume window ends.
    timers_.cancel(player.forgetTimer);
    player.forgetTimer = 0;
    // Comes after the session is set: playerBack can start the questions, and the first question
    // must reach the new connection.
    if (Duel* duel = duelOf(player)) duel->playerBack(player.record.id);
}

// Handles a closed connection, a logout and a switch of accounts alike. The player leaves the
// queue at once, while a running duel goes on under its grace period.
void GameService::playerGone(Player& player) {
    // Cleared first, so that nothing the duel sends below goes to the connection being given up.
    player.session = nullptr;
    player.awaySinceMs = timers_.nowMs();
    leaveQueue(player);
    if (Duel* duel = duelOf(player)) {
        duel->playerAway(player.record.id);
        // A finished duel lets the player go at once, a running one keeps them until the grace
        // period ends. The duel can still be asked here, even if its last player just left,
        // because destroyLater puts off the deletion.
        if (!duel->has(player.record.id)) player.duelId = 0;
    }
    // The record stays while a session may still be resumed or a game still runs.
    int64_t id = player.record.id;
    timers_.cancel(player.forgetTimer);
    // The callback carries the id and looks the player up again, since the record may be gone by
    // then.
    player.forgetTimer = timers_.after(config_.resumeWindowSeconds * 1000LL, [this, id] {
        auto it = players_.find(id);
        if (it == players_.end()) return;
        it->second.forgetTimer = 0;
        // The state is checked when the window ends, not when it starts: a new session, a duel or
        // a mission keeps the record.
        if (!it->second.session && it->second.duelId == 0 && it->second.missionId == 0) {
            timers_.cancel(it->second.botTimer);
            players_.erase(it);
        }
    });
}

// Builds the login reply. The resume secret goes in the last field, and handleReconnection expects
// it back as its fourth.
std::string GameService::loginBody(const Player& player) {
    int64_t day = today();
    // Offers left today, not below 0: with 3 offered and 1 claimed it gives 2. The kinds 2, 3 and
    // 4 are the ones handleFreeCharge accepts as daily rewards.
    auto offered = [&](int kind, int offers) {
        return num(std::max(0, offers - storage_.rewardClaims(player.record.id, kind, day)));
    };
    int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const PlayerRecord& r = player.record;
    return joinFields({num(r.id), r.name, num(r.coin), num(r.level), num(r.experience), r.avatar, num(r.loginType),
                   offered(2, config_.rewardLikeOffers), num(config_.rewardLikeCoins),
                   offered(3, config_.rewardShareOffers), num(config_.rewardShareCoins),
                   offered(4, config_.rewardVideoOffers), num(config_.rewardVideoCoins), num(config_.practiceFee),
                   config_.adId1, config_.adId2, num(runningGameOf(player)), num(now), "0", config_.adId3,
                   player.resumeSecret});
}

void GameService::handleLogin(Connection& connection, const Fields& args) {
    int64_t type = 0;
    // The language is field 6 of a device login and field 7 of a social one, where the name comes
    // before it. Hence at least 7 or 8 fields, which also covers the indexing below.
    if (!numberAt(args, 0, type) || (type != 1 && type != 2) || args.size() < (type == 2 ? 8u : 7u)) {
        if (long held = 0; malformedLog_.allow(LogThrottle::Clock::now(), held))
            engine::log("login: malformed request (%zu args) from %s (%ld more malformed requests since the last such "
                        "line)",
                        args.size(), connection.session->peerAddress().c_str(), held);
        send(connection, failedResponse(code::LOGIN, "malformed login"));
        return;
    }
    std::string account = cleanText(args[1], 128);
    std::string name = type == 2 ? cleanText(args[6], 64) : "";
    if (account.empty()) {
        send(connection, failedResponse(code::LOGIN, "missing account"));
        return;
    }
    // The language id follows the name of a social login; the access token comes after it.
    int langId = msocket::toInt(args[type == 2 ? 7 : 6]);
    // A device login is complete at this point; it has no name and no token to pass on.
    if (type == 1) return completeLogin(connection, 1, account, "", langId, "");

    // A social login is only as good as the social network's word for it: the token must be
    // live and belong to the claimed account.
    std::string token = args.size() > 8 ? args[8] : "";
    std::string peer = connection.session->peerAddress();
    // Applies only when no social network is set up. No token is stored for such a login, so
    // rewardInvitations refuses it later.
    if (!social_ && config_.uncheckedSocialLogins) {
        engine::log("login: social account %s from %s taken unchecked (--unchecked-social-logins)", account.c_str(),
                    peer.c_str());
        return completeLogin(connection, 2, account, name, langId, "");
    }
    if (!social_ || token.empty()) {
        engine::log("login: social account %s from %s refused: %s", account.c_str(), peer.c_str(),
                    social_ ? "no access token" : "no social network configured");
        send(connection, failedResponse(code::LOGIN, "social login not confirmed"));
        return;
    }
    // The answer may come after the connection has closed. The callback therefore holds the
    // session, not the Connection reference, and asks connectionOf for the current entry.
    std::shared_ptr<Session> session = connection.session;
    social_->identify(token, [this, session, account, name, langId, token, peer](SocialIdentity identity) {
        Connection* current = connectionOf(session);
        if (!current) return;
        // A live token is not enough: it must belong to the account named in the request, or a
        // player could log in to someone else's account with their own token.
        if (!identity.ok || identity.id != account) {
            engine::log("login: social account %s from %s refused: %s", account.c_str(), peer.c_str(),
                        identity.ok ? "the token belongs to another account" : identity.error.c_str());
            send(*current, failedResponse(code::LOGIN, "social login not confirmed"));
            return;
        }
        // The network's name wins over the one the client claims.
        std::string confirmedName = cleanText(identity.name, 64);
        // The callback may run after onRequest has returned, where the catch there no longer
        // covers it, so failures are turned into a reply here.
        try {
            completeLogin(*current, 2, account, confirmedName.empty() ? name : confirmedName, langId, token);
        } catch (const std::exception& error) {
            engine::log("login: social account %s from %s failed: %s", account.c_str(), peer.c_str(), error.what());
            send(*current, failedResponse(code::LOGIN, "server error"));
        }
    });
}

// For callbacks that arrive later: gives null during shutdown, when the session is gone, or when
// its address now belongs to another session.
GameService::Connection* GameService::connectionOf(const std::shared_ptr<Session>& session) {
    if (shuttingDown_) return nullptr;
    auto it = connections_.find(session.get());
    return it == connections_.end() || it->second.session != session ? nullptr : &it->second;
}

void GameService::completeLogin(Connection& connection, int type, const std::string& account, const std::string& name,
                                int langId, const std::string& socialToken) {
    std::uniform_int_distribution<int> avatar(1, 12);
    // A social account shows its network photo: its avatar text is the social id.
    std::string startAvatar = type == 2 ? account : std::to_string(avatar(random_));
    PlayerRecord record = storage_.loginPlayer(type, account, name, config_.startingCoins, startAvatar);
    // Finds the entry of a player still in memory or creates a new one. An existing entry keeps
    // its duel and mission ids, so a new login can return to a running game.
    Player& player = players_[record.id];
    player.record = record;
    // Falls back to language 2 when the client sends none or a number that is not positive.
    player.langId = langId > 0 ? langId : 2;
    // Kept for rewardInvitations, which asks the social network with it.
    player.socialToken = socialToken;
    // Renewed at each login: an older secret no longer resumes anything.
    player.resumeSecret = newResumeSecret();
    // Must come before the log line and the reply: it sets lastPeer, and through playerBack it
    // tells a waiting duel that the player has returned.
    attach(connection, player);
    engine::log("login: player %lld (%s) from %s, %s account, language %d", static_cast<long long>(record.id),
                record.name.c_str(), player.lastPeer.c_str(), type == 2 ? "social" : "device", player.langId);
    send(connection, okResponse(code::LOGIN, loginBody(player)));
}

// Serves two cases: a connection already logged in that asks for its own state, and a new
// connection that takes over a dropped session with the secret from the last login.
void GameService::handleReconnection(Connection& connection, const Fields& args) {
    int64_t userId = 0;
    if (!numberAt(args, 0, userId)) {
        send(connection, failedResponse(code::RECONNECTION, "malformed request"));
        return;
    }
    Player* player = loggedIn(connection);
    if (player && player->record.id != userId) {
        // A logged-in connection only ever asks about its own player.
        engine::log("reconnection: player %lld asked about player %lld", static_cast<long long>(player->record.id),
                    static_cast<long long>(userId));
        send(connection, failedResponse(code::RECONNECTION, "not your session"));
        return;
    }
    if (!player) {
        // The user id alone proves nothing (one address can be a whole network): only the secret
        // of the player's last login resumes the dropped session, within the resume window.
        auto it = players_.find(userId);
        bool proven = it != players_.end() && args.size() > 3 && sameSecret(it->second.resumeSecret, args[3]);
        if (!proven) {
            engine::log("reconnection: refused for player %lld from %s: %s", static_cast<long long>(userId),
                        connection.session->peerAddress().c_str(),
                        it == players_.end() ? "no session to resume" : args.size() > 3 ? "wrong secret" : "no secret");
            send(connection, failedResponse(code::SESSION_INVALID, "session invalid"));
            return;
        }
        player = &it->second;
        // Runs before the reply is built. If the duel is waiting for this player, playerBack may
        // open the first question, and the body below then already shows it.
        attach(connection, *player);
        engine::log("reconnection: player %lld resumed from %s", static_cast<long long>(userId), player->lastPeer.c_str());
    }
    int64_t langId = 0;
    // The language is optional here; a missing, damaged or non-positive value leaves the former
    // one in place.
    if (numberAt(args, 2, langId) && langId > 0) player->langId = static_cast<int>(langId);
    // The body goes first and the clock sync after it. A finished duel counts as no game and is
    // answered with "-1", like having none.
    if (Mission* mission = missionOf(*player)) {
        send(connection, okResponse(code::RECONNECTION, mission->reconnectionBody()));
        send(connection, mission->syncTimeText());
    } else if (Duel* duel = duelOf(*player); duel && duel->running()) {
        send(connection, okResponse(code::RECONNECTION, duel->reconnectionBody(player->record.id)));
        send(connection, duel->syncTimeText());
    } else {
        send(connection, okResponse(code::RECONNECTION, "-1"));
    }
}

// The connection stays open but belongs to nobody afterwards, so its next ordinary request gets
// SESSION_INVALID. A running duel treats the logout like a lost connection and waits for the grace
// period.
void GameService::handleLogout(Connection& connection, Player& player) {
    engine::log("logout: player %lld", static_cast<long long>(player.record.id));
    player.resumeSecret.clear();
    playerGone(player);
    connection.playerId = 0;
}

void GameService::handleUserInfo(Connection& connection, const Fields& args) {
    auto record = storage_.player(msocket::toLong(args[0]));
    if (!record) {
        send(connection, failedResponse(code::USER_INFO, "unknown player"));
        return;
    }
    // Takes the chance to refresh the record in memory if the player asked about is there.
    if (auto it = players_.find(record->id); it != players_.end()) it->second.record = *record;
    send(connection, okResponse(code::USER_INFO, joinFields({num(record->id), num(record->coin), num(record->level)})));
}

void GameService::handleChangeAvatar(Connection& connection, Player& player, const Fields& args) {
    int avatar = msocket::toInt(args[0]);
    if (avatar < 1 || avatar > 12) {
        send(connection, failedResponse(code::CHANGE_AVATAR, "no such avatar"));
        return;
    }
    // Storage comes first: if it throws, the record in memory still matches what is stored.
    storage_.setAvatar(player.record.id, std::to_string(avatar));
    player.record.avatar = std::to_string(avatar);
    send(connection, okResponse(code::CHANGE_AVATAR));
}

void GameService::handleStatistic(Connection& connection, const Fields& args) {
    auto record = storage_.player(msocket::toLong(args[0]));
    if (!record) {
        send(connection, failedResponse(code::STATISTIC, "unknown player"));
        return;
    }
    std::vector<std::string> rows;
    for (const StatisticRow& row : storage_.statistics(record->id))
        rows.push_back(joinFields({num(row.mode), num(row.wins), num(row.losses)}));
    send(connection, okResponse(code::STATISTIC, joinSections({joinFields({num(record->id), record->name, num(record->coin),
                                                                   num(record->level)}),
                                                           joinRecords(rows)})));
}

void GameService::handleRanking(Connection& connection, Player& player, const Fields& args) {
    int kind = msocket::toInt(args[0]);
    if (kind != 1 && kind != 3) {
        send(connection, failedResponse(code::RANKING, "no such ranking"));
        return;
    }
    // A worked week: day 10 was a Sunday, (10 + 3) % 7 is 6, and 10 - 6 gives day 4, the Monday
    // before. The ranking then counts from second 345600.
    int64_t day = today();
    // Kind 1 ranks today, kind 3 this week (weeks start on Monday; day 0 was a Thursday).
    int64_t since = kind == 1 ? day * 86400 : (day - (day + 3) % 7) * 86400;
    RankRow mine = storage_.rankOf(player.record.id, kind, since);
    std::vector<std::string> rows;
    for (const RankRow& r : storage_.ranking(kind, since, 50))
        rows.push_back(joinFields({num(r.userId), num(r.rank), r.name, num(r.level), num(r.score), num(r.playCount)}));
    std::vector<std::string> body = {
        joinFields({num(kind), num(mine.rank), mine.name, num(mine.level), num(mine.score), num(mine.playCount)})};
    // With nobody ranked yet, the body consists of the player's own row alone.
    if (!rows.empty()) body.push_back(joinRecords(rows));
    send(connection, okResponse(code::RANKING, joinSections(body)));
}

// ---- missions ----

void GameService::handleGetMission(Connection& connection, Player& player) {
    // The day's missions used up: no offer, which the client shows as no mission.
    if (storage_.missionsStarted(player.record.id, today()) >= config_.missionsPerDay) {
        send(connection, failedResponse(code::GET_MISSION, "no mission left today"));
        return;
    }
    // The offer reserves nothing. Cap and fee are decided again by startMission when the player
    // accepts.
    send(connection, okResponse(code::GET_MISSION,
                                joinFields({num(config_.missionId), "Mission " + num(config_.missionId),
                                        "Answer " + num(config_.missionTarget) + " questions right",
                                        num(config_.missionReward), num(config_.missionFee),
                                        num(config_.missionTarget), num(config_.missionSeconds)})));
}

void GameService::handleNewMission(Connection& connection, Player& player, const Fields& args) {
    if (msocket::toInt(args[0]) != config_.missionId) {
        send(connection, failedResponse(code::NEW_MISSION, "no such mission"));
        return;
    }
    // A queued player is refused as well, since a match could start while the mission runs.
    if (runningGameOf(player) != 0 || player.queued) {
        send(connection, failedResponse(code::NEW_MISSION, "already in a game"));
        return;
    }
    // Only a finished duel can be left at this point. Leaving it tells an opponent who may be
    // waiting for a rematch.
    if (Duel* duel = duelOf(player)) {
        duel->leave(player.record.id);
        player.duelId = 0;
    }
    // Missions draw their ids as kind 2, duels as kind 1. The id is drawn before the start is
    // granted, so after a refusal it stays without a game.
    int64_t gameId = storage_.newGameId(2);
    // Fee and daily cap go to the storage in one call, so that the outcome covers both and a
    // refusal can name its reason.
    MissionStart start =
        storage_.startMission(player.record.id, gameId, config_.missionFee, today(), config_.missionsPerDay);
    if (start.outcome != MissionStart::Outcome::Started) {
        bool capped = start.outcome == MissionStart::Outcome::DailyCapReached;
        engine::log("mission: refused for player %lld: %s", static_cast<long long>(player.record.id),
                    capped ? "the day's missions are used up" : "not enough coins");
        send(connection, failedResponse(code::NEW_MISSION, capped ? "no mission left today" : "not enough coins"));
        return;
    }
    player.record.coin = start.balance;
    // Created only once the storage has agreed. The questions wait for the client, which sends the
    // id from this reply back in its start request.
    missions_[gameId] = std::make_unique<Mission>(*this, gameId, player.record.id, player.langId);
    player.missionId = gameId;
    engine::log("mission: %lld started for player %lld", static_cast<long long>(gameId),
                static_cast<long long>(player.record.id));
    send(connection, okResponse(code::NEW_MISSION, num(gameId)));
}

Mission* GameService::missionOf(const Player& player) {
    auto it = missions_.find(player.missionId);
    return it == missions_.end() ? nullptr : it->second.get();
}

void GameService::missionClosed(Mission& mission) {
    auto it = players_.find(mission.playerId());
    // Cleared only if the player is still in this mission, so that the id of a newer one survives.
    if (it != players_.end() && it->second.missionId == mission.gameId()) it->second.missionId = 0;
    destroyLater(0, mission.gameId());
}

// ---- duels ----

Duel* GameService::duelOf(const Player& player) {
    auto it = duels_.find(player.duelId);
    return it == duels_.end() ? nullptr : it->second.get();
}

// The id of the game that keeps a player busy, or 0. A finished duel does not count, so its
// players can search, be invited or start a mission while it still waits for a rematch.
int64_t GameService::runningGameOf(const Player& player) {
    if (player.missionId) return player.missionId;
    Duel* duel = duelOf(player);
    return duel && duel->running() ? duel->gameId() : 0;
}

void GameService::duelClosed(Duel& duel) {
    for (int side = 0; side < 2; ++side) {
        auto it = players_.find(duel.playerId(side));
        // A player who has gone on to another duel keeps that id. A bot has no entry in players_
        // and is skipped.
        if (it != players_.end() && it->second.duelId == duel.gameId()) it->second.duelId = 0;
    }
    destroyLater(duel.gameId(), 0);
}

// Pass 0 for the kind that is not meant. The ids are captured instead of the objects, so the
// callback holds no reference to a game.
void GameService::destroyLater(int64_t duelId, int64_t missionId) {
    if (shuttingDown_) return;  // shutdown() clears everything once it is done
    // Never inside the object's own call: it is still on the stack.
    timers_.after(0, [this, duelId, missionId] {
        if (duelId) duels_.erase(duelId);
        if (missionId) missions_.erase(missionId);
    });
}

// A copy of the record at this moment. The duel does not see later changes here and reads coins
// and level again after a round.
DuelPlayerInfo GameService::infoOf(const Player& player) const {
    DuelPlayerInfo info;
    info.id = player.record.id;
    info.name = player.record.name;
    info.avatar = player.record.avatar;
    info.level = player.record.level;
    info.coin = player.record.coin;
    return info;
}

// Flag, bot timer and queue entry are taken back together. If one stayed behind, the player could
// be matched twice or would be turned away when searching again.
void GameService::leaveQueue(Player& player) {
    if (!player.queued) return;
    player.queued = false;
    timers_.cancel(player.botTimer);
    player.botTimer = 0;
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
        if (*it == player.record.id) {
            queue_.erase(it);
            break;
        }
}

void GameService::handleFinding(Connection& connection, Player& player) {
    if (runningGameOf(player) != 0) {
        send(connection, failedResponse(code::FINDING, "already in a game"));
        return;
    }
    // A finished duel is left first, so the player does not sit in an old duel while a new one is
    // formed.
    if (Duel* duel = duelOf(player)) {
        duel->leave(player.record.id);
        player.duelId = 0;
    }
    // Coins may have changed in storage since the login, so the stake is checked against a fresh
    // record.
    if (auto record = storage_.player(player.record.id)) player.record = *record;
    if (player.record.coin < config_.stake) {
        send(connection, failedResponse(code::FINDING, "not enough coins"));
        return;
    }
    // A repeated request keeps the player's place and bot timer; without this test the same id
    // would stand in the queue twice.
    if (player.queued) return;
    player.queued = true;
    queue_.push_back(player.record.id);
    if (config_.botAfterSeconds > 0) {
        int64_t id = player.record.id;
        // If no human opponent turns up in this time, matchWithBot steps in. The id is captured
        // because the player's entry may be gone when the timer fires.
        player.botTimer = timers_.after(config_.botAfterSeconds * 1000LL, [this, id] { matchWithBot(id); });
    }
    // No reply is sent from here when the search begins; the client hears of the match from
    // beginRound.
    tryMatch();
}

// Pairs players in the order in which they joined the queue, two at a time, until fewer than two
// are left.
void GameService::tryMatch() {
    while (queue_.size() >= 2) {
        int64_t firstId = queue_.front();
        queue_.pop_front();
        int64_t secondId = queue_.front();
        queue_.pop_front();
        // at() finds both because queued players have a session: playerGone takes them out of the
        // queue before their record can be dropped.
        Player& first = players_.at(firstId);
        Player& second = players_.at(secondId);
        // Queue state is cleared before the duel starts, so that a bot timer still pending cannot
        // match either player a second time.
        first.queued = second.queued = false;
        timers_.cancel(first.botTimer);
        timers_.cancel(second.botTimer);
        first.botTimer = second.botTimer = 0;
        if (!startDuel(first, &second)) {
            // Whoever could not pay has been told; the other keeps their place.
            for (Player* p : {&first, &second}) {
                // startDuel does not say who could not pay, so both records are read again and
                // judged one by one. With a stake of 50, a player holding 80 returns to the front
                // and one holding 30 gets the refusal.
                if (auto record = storage_.player(p->record.id)) p->record = *record;
                if (p->record.coin >= config_.stake && p->session) {
                    p->queued = true;
                    queue_.push_front(p->record.id);
                } else {
                    sendToPlayer(p->record.id, failedResponse(code::FINDING, "not enough coins"));
                }
            }
            // Ends this pass, because the loop would otherwise take the returned player straight
            // back out. The next search calls tryMatch again.
            break;
        }
    }
}

void GameService::matchWithBot(int64_t playerId) {
    auto it = players_.find(playerId);
    if (it == players_.end()) return;
    Player& player = it->second;
    // The timer has just fired, so its id is dropped before leaveQueue would cancel it.
    player.botTimer = 0;
    if (!player.queued) return;
    leaveQueue(player);
    if (!startDuel(player, nullptr)) sendToPlayer(playerId, failedResponse(code::FINDING, "not enough coins"));
}

// Starts a duel between two players, or against a bot when b is null. False means that a stake
// could not be paid; telling the players is left to the caller.
bool GameService::startDuel(Player& a, Player* b) {
    // The duel copies name, level and coins, so they are read from storage just before.
    if (auto record = storage_.player(a.record.id)) a.record = *record;
    if (b)
        if (auto record = storage_.player(b->record.id)) b->record = *record;
    DuelPlayerInfo second;
    if (b) {
        second = infoOf(*b);
    } else {
        std::uniform_int_distribution<int> avatar(1, 12);
        // Bot ids count down, a new one for each bot, and so stay apart from the players' ids.
        second.id = nextBotId_--;
        second.bot = true;
        second.name = DuelBot::name(random_, a.langId);
        second.avatar = std::to_string(avatar(random_));
        second.level = DuelBot::level(random_, a.record.level);
        // For show only: beginRound takes no stake from a bot.
        second.coin = config_.startingCoins;
        engine::log("match: Bot %lld \"%s\" (level %d) for player %lld", static_cast<long long>(second.id),
                    second.name.c_str(), second.level, static_cast<long long>(a.record.id));
    }
    int64_t gameId = storage_.newGameId(1);
    // The first player's language decides the questions for both.
    auto duel = std::make_unique<Duel>(*this, gameId, infoOf(a), second, a.langId);
    // On failure the duel is destroyed right here. Neither player points to it yet, because the
    // ids are set only after success.
    if (!duel->beginRound()) return false;
    a.duelId = gameId;
    if (b) b->duelId = gameId;
    duels_[gameId] = std::move(duel);
    return true;
}

// The game id has to match the current game, so a late start request for an earlier one cannot
// start the next.
void GameService::handleStartGame(Connection& connection, Player& player, const Fields& args) {
    int64_t gameId = msocket::toLong(args[0]);
    if (Mission* mission = missionOf(player); mission && mission->gameId() == gameId) return mission->start();
    if (Duel* duel = duelOf(player); duel && duel->gameId() == gameId) return duel->startGame(player.record.id);
    engine::log("start: player %lld has no game %lld", static_cast<long long>(player.record.id),
                static_cast<long long>(gameId));
    send(connection, failedResponse(code::QUESTION, "no such game"));
}

void GameService::handleAnswer(Connection& connection, Player& player, const Fields& args) {
    int64_t gameId = msocket::toLong(args[0]);
    int answer = msocket::toInt(args[1]);
    int questionNumber = msocket::toInt(args[2]);
    // A player has at most one of the two games answering to this id. The choice and the question
    // number are passed on as sent; the game checks them.
    if (Mission* mission = missionOf(player); mission && mission->gameId() == gameId)
        return mission->answer(answer, questionNumber);
    if (Duel* duel = duelOf(player); duel && duel->gameId() == gameId)
        return duel->answer(player.record.id, answer, questionNumber);
    send(connection, failedResponse(code::ANSWER, "no such game"));
}

void GameService::handleCancel(Connection& connection, Player& player, const Fields& args) {
    int64_t gameId = msocket::toLong(args[0]);
    // Cancelling a search comes first and ignores the game id, since a queued player has no
    // running game to cancel.
    if (player.queued) {
        leaveQueue(player);
        send(connection, okResponse(code::CANCEL_GAME));
        return;
    }
    // Accepts the mission's own id or 0, for a client that does not name the game.
    if (Mission* mission = missionOf(player); mission && (gameId == 0 || gameId == mission->gameId())) {
        mission->cancel();
        send(connection, okResponse(code::CANCEL_GAME));
        return;
    }
    if (Duel* duel = duelOf(player)) {
        // What leaving costs is up to the duel: the stakes go back before the first question, a
        // running round is forfeited, and after the round the opponent is merely told.
        duel->leave(player.record.id);
        player.duelId = 0;
    }
    // Leaving a duel is not confirmed: the client goes on to matchmaking, which a confirmation
    // would close. Leaving matchmaking (game id 0) is.
    if (gameId == 0) send(connection, okResponse(code::CANCEL_GAME));
}

void GameService::handleReady(Player& player, const Fields& args) {
    Duel* duel = duelOf(player);
    // An agreement meant for an earlier duel is dropped without a reply.
    if (duel && duel->gameId() == msocket::toLong(args[0])) duel->ready(player.record.id);
}

void GameService::handleChat(Player& player, const Fields& args) {
    Duel* duel = duelOf(player);
    // The first field is the game id, so at least one more is needed for there to be a chat line.
    if (!duel || duel->gameId() != msocket::toLong(args[0]) || args.size() < 2) return;
    // The chat line is the last field: separator bytes typed into it only split it further.
    duel->chat(player.record.id, msocket::join(Fields(args.begin() + 1, args.end()), msocket::SEP_FIELD));
}

// ---- rewards ----

void GameService::handleFreeCharge(Connection& connection, Player& player, const Fields& args) {
    // The kind selects the rule: 2 to 4 are the daily offers, 5 is the practice fee, 6 the
    // invitation reward and 1 the sandbox charge.
    int kind = msocket::toInt(args[0]);
    int64_t id = player.record.id;
    // Shared ending for the kinds settled on the spot: takes over the new balance and replies with
    // the change in coins, which is negative for a fee.
    auto granted = [&](int64_t coins, int64_t balance) {
        player.record.coin = balance;
        engine::log("reward: player %lld kind %d, %lld coins", static_cast<long long>(id), kind,
                    static_cast<long long>(coins));
        send(connection, okResponse(code::FREE_CHARGE, num(coins)));
    };
    switch (kind) {
        case 2: case 3: case 4: {
            // The amount is the server's offer; the client's value is ignored.
            int offers = kind == 2 ? config_.rewardLikeOffers : kind == 3 ? config_.rewardShareOffers : config_.rewardVideoOffers;
            int64_t coins = kind == 2 ? config_.rewardLikeCoins : kind == 3 ? config_.rewardShareCoins : config_.rewardVideoCoins;
            // The number of offers goes along, so the storage decides whether one is left today
            // and books the coins in the same call.
            CoinChange change = storage_.claimReward(id, kind, today(), offers, coins);
            if (!change.ok) return send(connection, failedResponse(code::FREE_CHARGE, "reward not offered"));
            return granted(coins, change.balance);
        }
        case 5: {
            // A fee is booked as a negative change: with a fee of 20 the storage gets -20, and the
            // reply says -20 too.
            CoinChange change = storage_.changeCoins(id, -config_.practiceFee, "practice-fee", 0);
            if (!change.ok) return send(connection, failedResponse(code::FREE_CHARGE, "not enough coins"));
            return granted(-config_.practiceFee, change.balance);
        }
        case 6: {
            std::string decoded;
            // The readable part of a damaged list is not used: the list is refused whole.
            if (!engine::Base64::decode(args.size() > 1 ? args[1] : "", decoded) || decoded.size() > 256 * 1024) return send(connection, failedResponse(code::FREE_CHARGE, "bad name list"));
            std::vector<std::string> names;
            // The names are cleaned with the same limit of 100 that rewardInvitations applies to
            // the network's names. The two limits must stay equal, or long names would no longer
            // match.
            for (const std::string& name : msocket::split(decoded, ','))
                if (std::string clean = cleanText(name, 100); !clean.empty()) names.push_back(clean);
            return rewardInvitations(connection, player, names);
        }
        case 1: {
            // Free coins for test setups, available only when the configuration switches them on.
            if (!config_.sandboxCharges) return send(connection, failedResponse(code::FREE_CHARGE, "not available"));
            CoinChange change = storage_.changeCoins(id, config_.sandboxChargeCoins, "sandbox-charge", 0);
            return granted(config_.sandboxChargeCoins, change.balance);
        }
        default:
            send(connection, failedResponse(code::FREE_CHARGE, "no such reward"));
    }
}

// The invitation reward: only for invitations the social network confirms this player sent,
// each invited account once (and within the daily cap). Each reported name takes one confirmed
// invitation of a friend of that name.
void GameService::rewardInvitations(Connection& connection, Player& player, const std::vector<std::string>& names) {
    int64_t id = player.record.id;
    // Needs a configured network, a social account and the token from the login. A login taken
    // unchecked has no token and ends here as well.
    if (!social_ || player.record.loginType != 2 || player.socialToken.empty()) {
        engine::log("reward: player %lld asked for an invitation reward without a social login", static_cast<long long>(id));
        return send(connection, failedResponse(code::FREE_CHARGE, "invitations need a social login"));
    }
    std::shared_ptr<Session> session = connection.session;
    // As in handleLogin, the answer may come later, so session and player id are captured and
    // looked up again.
    social_->sentInvitations(player.socialToken, [this, session, id, names](SocialInvitations sent) {
        Connection* current = connectionOf(session);
        if (!current) return;
        if (!sent.ok) {
            engine::log("reward: invitations of player %lld not confirmed: %s", static_cast<long long>(id), sent.error.c_str());
            return send(*current, failedResponse(code::FREE_CHARGE, "invitations not confirmed"));
        }
        // Accounts already matched in this request. If two friends named Lan were invited and the
        // list holds Lan three times, the first two entries each take one account and the third
        // finds none.
        std::set<std::string> taken;
        std::vector<std::string> accounts;
        for (const std::string& name : names) {
            for (const SocialInvitation& invitation : sent.sent) {
                if (taken.count(invitation.toId) || cleanText(invitation.toName, 100) != name) continue;
                taken.insert(invitation.toId);
                accounts.push_back("account:" + invitation.toId);
                break;
            }
        }
        // The reply carries what the storage really granted, which can be less than the matched
        // accounts suggest, or 0.
        int64_t coins = storage_.rewardInvitedFriends(id, accounts, today(), config_.inviteDailyCap, config_.inviteRewardCoins);
        // The call above returns the coins granted but no balance, so the balance is read
        // separately.
        auto record = storage_.player(id);
        auto it = players_.find(id);
        if (record && it != players_.end()) it->second.record.coin = record->coin;
        engine::log("reward: player %lld kind 6, %zu of %zu names confirmed, %lld coins", static_cast<long long>(id),
                    accounts.size(), names.size(), static_cast<long long>(coins));
        send(*current, okResponse(code::FREE_CHARGE, num(coins)));
    });
}

void GameService::handleIAPCharge(Connection& connection, Player& player, const Fields& args) {
    const long long id = static_cast<long long>(player.record.id);
    // Replies name the receipt's store order after the text, so that a client with several
    // receipts waiting knows which one was settled.
    const std::string order = args.size() >= 2 ? store::receiptOrder(args[1]) : std::string();
    // Shared ending for refusals: the full reason goes to the log, while the client gets a short
    // message and, if one could be read, the store order.
    auto refuse = [&](const std::string& why, const char* message) {
        engine::log("purchase: player %lld refused: %s", id, why.c_str());
        send(connection, order.empty() ? failedResponse(code::IAP_CHARGE, message)
                                            : failedResponse(code::IAP_CHARGE, std::vector<std::string>{message, order}));
    };
    // The sandbox's key is public: receipts signed with it prove nothing unless the sandbox
    // store is the one in use and the test key was allowed on purpose.
    if (config_.storeReceiptKey == store::DEFAULT_RECEIPT_KEY &&
        (config_.sandboxUrl.empty() || !config_.allowTestReceiptKey))
        return refuse("no store receipt key is set", "purchase not verified");
    // Tested here because dispatch checks only the first field of this request.
    if (args.size() < 2 || args[1].empty()) return refuse("no receipt", "purchase not verified");
    store::Receipt receipt;
    // Nothing in the receipt is used until its signature has been checked against the store key.
    switch (store::verifyReceipt(args[1], config_.storeReceiptKey, receipt)) {
        case store::ReceiptCheck::MALFORMED: return refuse("unreadable receipt", "receipt not readable");
        case store::ReceiptCheck::BAD_SIGNATURE:
            return refuse("bad signature on order " + order, "receipt not genuine");
        case store::ReceiptCheck::OK: break;
    }
    // The signature shows that the receipt is genuine, not whose it is. Without this test one
    // player's receipt could be turned in by another.
    if (receipt.player != player.record.id)
        return refuse("order " + receipt.order + " was bought for player " + std::to_string(receipt.player),
                      "receipt of another player");
    // Accepts 1 to 100000000 coins, so a signed receipt with a zero, negative or huge amount
    // changes no balance.
    if (receipt.coins <= 0 || receipt.coins > 100000000) return refuse("coins out of range", "receipt not readable");
    PurchaseGrant grant = storage_.grantPurchase(player.record.id, receipt.order, receipt.pack, receipt.coins);
    switch (grant.outcome) {
        case PurchaseGrant::Outcome::UnknownPlayer: return refuse("unknown player", "purchase not verified");
        // A client that missed the first reply may send its receipt again. No coins are added, but
        // the balance is refreshed and the reply names the order, so the client can match it to
        // its receipt.
        case PurchaseGrant::Outcome::AlreadyGranted:
            player.record.coin = grant.balance;
            return refuse("order " + receipt.order + " was granted before", "receipt already used");
        case PurchaseGrant::Outcome::Granted: break;
    }
    player.record.coin = grant.balance;
    engine::log("purchase: player %lld order %s pack %s, %lld coins", id, receipt.order.c_str(), receipt.pack.c_str(),
                static_cast<long long>(receipt.coins));
    send(connection, okResponse(code::IAP_CHARGE, joinFields({num(receipt.coins), receipt.order})));
}

// ---- between players online ----

void GameService::handleInvite(Player& player, const Fields& args) {
    auto it = players_.find(msocket::toLong(args[0]));
    // Not available are unknown players, the inviter themselves, players without a connection and
    // those in a running game. A player who is only queued can be invited.
    if (it == players_.end() || &it->second == &player || !it->second.session || runningGameOf(it->second) != 0) {
        engine::log("invite: player %lld cannot be invited now", static_cast<long long>(msocket::toLong(args[0])));
        // The inviter hears no as it would from a decline, instead of waiting for an answer.
        deliver(player.session, player.record.id, failedResponse(code::ANSWER_INVITING, "unavailable"));
        return;
    }
    // Only the latest inviter is remembered; a newer invitation replaces an older one that is
    // still unanswered.
    it->second.invitedBy = player.record.id;
    deliver(it->second.session, it->second.record.id, okResponse(code::INVITE, joinFields({num(player.record.id), player.record.name})));
}

void GameService::handleAnswerInviting(Player& player, const Fields& args) {
    bool accept = msocket::toFlag(args[0]);
    int64_t inviterId = msocket::toLong(args[1]);
    // The answer must name the inviter on record, so an answer to a replaced or already answered
    // invitation is ignored.
    if (player.invitedBy != inviterId || inviterId == 0) return;
    // Cleared at once, so that an invitation can be answered only once.
    player.invitedBy = 0;
    auto it = players_.find(inviterId);
    if (it == players_.end() || !it->second.session) return;
    Player& inviter = it->second;
    if (!accept) {
        deliver(inviter.session, inviter.record.id, failedResponse(code::ANSWER_INVITING, "declined"));
        return;
    }
    // Either of them may have started a game since the invitation was sent; that game goes on and
    // no duel is made.
    if (runningGameOf(inviter) || runningGameOf(player)) return;
    // Both must be free of queue and old duel before the new one starts, or tryMatch could pair
    // one of them again.
    for (Player* p : {&inviter, &player}) {
        leaveQueue(*p);
        if (Duel* duel = duelOf(*p)) {
            duel->leave(p->record.id);
            p->duelId = 0;
        }
    }
    // Sent before startDuel, so the inviter learns of the acceptance before the match itself is
    // announced.
    deliver(inviter.session, inviter.record.id, okResponse(code::ANSWER_INVITING));
    // It is not known here which of the two could not pay, so both get the same message.
    if (!startDuel(inviter, &player)) {
        sendToPlayer(inviter.record.id, failedResponse(code::FINDING, "not enough coins"));
        sendToPlayer(player.record.id, failedResponse(code::FINDING, "not enough coins"));
    }
}

void GameService::handleOnlineList(Connection& connection, Player& player) {
    std::vector<std::string> rows;
    for (auto& [id, other] : players_) {
        if (rows.size() >= 30) break;  // keeps the reply inside one client frame
        // Lists the others who could be invited: connected and not in a running game.
        if (&other == &player || !other.session || runningGameOf(other) != 0) continue;
        rows.push_back(joinFields({num(id), other.record.name, other.record.avatar}));
    }
    send(connection, okResponse(code::ONLINE_LIST, joinRecords(rows)));
}

// ---- shutdown ----

void GameService::shutdown() {
    // Set before anything else: the games that end below must not have themselves removed while
    // the maps are being walked, and late answers from the social network find no connection any
    // more.
    shuttingDown_ = true;
    // Running rounds are settled as refunds while storage and timers are still in use.
    for (auto& [id, duel] : duels_) duel->shutdown();
    for (auto it = missions_.begin(); it != missions_.end();) {
        Mission& mission = *it->second;
        ++it;  // finishing reports back through missionClosed
        mission.shutdown();
    }
    // Destroying the duels also cancels the timers they still hold, grace timers included.
    duels_.clear();
    missions_.clear();
    queue_.clear();
}

}  // namespace server
