/*
 * Keeps the social network's state in SQLite and answers the area's questions from it. Every query
 * runs inside database_.locked, which hands the callback the connection and the statement cache.
 * prepare() has to come first, because it creates the tables the other methods use and fills them
 * once. A sign-in goes from checkPassword() to issueToken(), and later requests come back through
 * userOfToken(), which looks the token up by its hash. Invitations turn per-user invite ids into
 * user ids through the friendships table.
 */
#include "sandbox/social/SocialStore.h"

#include <chrono>

#include "engine/base/Log.h"
#include "sandbox/SandboxDatabase.h"
#include "sandbox/Secrets.h"

namespace sandbox {
namespace {

using server::Statement;
using server::StatementCache;
using server::Transaction;

// Wall-clock seconds, because the times are stored and must still compare correctly after a
// restart; a steady clock would not do.
int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Run at every start, so each statement has to tolerate existing objects. IF NOT EXISTS leaves an
// existing table as it is: a column added here does not reach a database that already has the
// table. Users without a login have a NULL email, which UNIQUE allows any number of times in
// SQLite. An invite id is unique only within one user's friendships.
const char* const SCHEMA = R"sql(
    CREATE TABLE IF NOT EXISTS social_users(id TEXT PRIMARY KEY, name TEXT NOT NULL, email TEXT UNIQUE,
        password_hash TEXT, salt TEXT, cover_id TEXT NOT NULL DEFAULT '',
        picture_kind TEXT NOT NULL DEFAULT 'generated');
    CREATE TABLE IF NOT EXISTS social_friendships(user_id TEXT NOT NULL REFERENCES social_users(id),
        friend_id TEXT NOT NULL REFERENCES social_users(id), invite_id TEXT NOT NULL, position INTEGER NOT NULL,
        PRIMARY KEY(user_id, friend_id), UNIQUE(user_id, invite_id));
    CREATE TABLE IF NOT EXISTS social_tokens(token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL,
        expires_at INTEGER NOT NULL);
    CREATE TABLE IF NOT EXISTS social_invitations(id INTEGER PRIMARY KEY AUTOINCREMENT, request_id TEXT NOT NULL,
        from_id TEXT NOT NULL, to_id TEXT NOT NULL, message TEXT NOT NULL, created_at INTEGER NOT NULL);
    CREATE INDEX IF NOT EXISTS social_invitations_from ON social_invitations(from_id);
    CREATE TABLE IF NOT EXISTS social_shares(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id TEXT NOT NULL,
        kind TEXT NOT NULL, link TEXT NOT NULL, title TEXT NOT NULL, caption TEXT NOT NULL,
        picture_file TEXT NOT NULL, created_at INTEGER NOT NULL);
    CREATE TABLE IF NOT EXISTS social_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

// One login to seed. An empty coverId is stored as an empty string, which means no cover picture.
struct SeedAccount {
    const char* id;
    const char* email;
    const char* name;
    const char* coverId;
};

// Players who sign in. Ana has no cover picture; Lonely has no friends; Crowd has 5,000; Edge
// has the friends whose names, pictures and ids a client must survive.
const SeedAccount ACCOUNTS[] = {
    {"10000001", "linh@sandbox.test", "Linh Trần", "90000001"},
    {"10000002", "minh@sandbox.test", "Minh Nguyễn", "90000002"},
    {"10000003", "ana@sandbox.test", "Ana Silva", ""},
    {"10000004", "crowd@sandbox.test", "Crowd Keeper", "90000004"},
    {"10000005", "lonely@sandbox.test", "Lonely Lee", "90000005"},
    {"10000006", "edge@sandbox.test", "Edge Case", "90000006"},
};

const char* const FIRST_NAMES[] = {"An",    "Bảo",  "Chi",   "Dũng",  "Giang", "Hà",    "Hùng",  "Khánh", "Lan",  "Mai",
                                   "Nam",   "Oanh", "Phúc",  "Quân",  "Sơn",   "Thảo",  "Uyên",  "Vy",    "Xuân", "Yến",
                                   "Alice", "Ben",  "Clara", "David", "Emma",  "Felix", "Grace", "Henry"};
const char* const LAST_NAMES[] = {"Nguyễn", "Trần", "Lê",    "Phạm",   "Hoàng", "Vũ",
                                  "Đặng",   "Bùi",  "Brown", "Garcia", "Smith", "Taylor"};

// The first name changes fastest: with 28 first and 12 last names, 0 is "An Nguyễn", 28 is "An
// Trần", and 336 starts the second round as "An Nguyễn 2".
std::string personName(int n) {
    constexpr int firsts = sizeof(FIRST_NAMES) / sizeof(FIRST_NAMES[0]);
    constexpr int lasts = sizeof(LAST_NAMES) / sizeof(LAST_NAMES[0]);
    std::string name = std::string(FIRST_NAMES[n % firsts]) + " " + LAST_NAMES[(n / firsts) % lasts];
    // Beyond the first round of names a number keeps people apart.
    if (n >= firsts * lasts)
        name += " " + std::to_string(n / (firsts * lasts) + 1);
    return name;
}

// Adds a user who cannot sign in: email, password hash and salt stay NULL, so checkPassword()
// finds no row for them.
void addUser(sqlite3* db, StatementCache& cache, const std::string& id, const std::string& name,
             const std::string& pictureKind = "generated") {
    Statement(db, cache, "INSERT INTO social_users(id, name, picture_kind) VALUES(?, ?, ?)")
        .bind(1, id)
        .bind(2, name)
        .bind(3, pictureKind)
        .run();
}

// Records one direction only; a mutual friendship takes two calls. An empty inviteId is replaced
// by a random one, so the invite id does not reveal the friend's user id.
void befriend(sqlite3* db, StatementCache& cache, const std::string& user, const std::string& friendId, int position,
              std::string inviteId = "") {
    if (inviteId.empty())
        inviteId = "inv_" + randomHex(12);
    Statement(db, cache, "INSERT INTO social_friendships(user_id, friend_id, invite_id, position) VALUES(?, ?, ?, ?)")
        .bind(1, user)
        .bind(2, friendId)
        .bind(3, inviteId)
        .bind(4, position)
        .run();
}

// Uses plain INSERTs with fixed ids, so a second run on the same database would break the primary
// keys; the marker in prepare() prevents that. The accounts go in first because the friendships
// refer to them.
void seed(sqlite3* db, StatementCache& cache, const std::string& password) {
    for (const SeedAccount& a : ACCOUNTS) {
        // A salt per account makes the hashes differ although every account gets the same
        // password.
        std::string salt = randomHex(16);
        Statement(db, cache,
                  "INSERT INTO social_users(id, name, email, password_hash, salt, cover_id) VALUES(?, ?, ?, ?, ?, ?)")
            .bind(1, std::string(a.id))
            .bind(2, std::string(a.name))
            .bind(3, std::string(a.email))
            .bind(4, passwordHash(password, salt))
            .bind(5, salt)
            .bind(6, std::string(a.coverId))
            .run();
    }
    // Linh and Minh are friends and share twelve more friends each.
    int next = 0;
    // Creates the next numbered person and returns the id. The counter runs on across the loops
    // below: the twelve shared friends get 20000000 to 20000011, and the crowd's 5,000 get
    // 20000012 to 20005011.
    auto person = [&] {
        std::string id = std::to_string(20000000 + next);
        addUser(db, cache, id, personName(next));
        ++next;
        return id;
    };
    befriend(db, cache, "10000001", "10000002", 0);
    befriend(db, cache, "10000002", "10000001", 0);
    befriend(db, cache, "10000001", "10000003", 1);
    for (int i = 0; i < 12; ++i) {
        std::string id = person();
        // Positions continue after the friends added above: the first user already has 0 and 1,
        // the second only 0.
        befriend(db, cache, "10000001", id, 2 + i);
        befriend(db, cache, "10000002", id, 1 + i);
    }
    befriend(db, cache, "10000003", "10000001", 0);
    for (int i = 0; i < 5000; ++i)
        befriend(db, cache, "10000004", person(), i);

    // The edge-case account's friends.
    struct Odd {
        const char* id;
        std::string name;
        const char* pictureKind;
        const char* inviteId;
    };
    std::string longName;
    while (longName.size() < 200)
        longName += "Bartholomew-Nguyễn ";
    // Sizes are in bytes. Each round adds 21 in UTF-8, so ten rounds give 210, and the cut at 200
    // falls right after "Bartholomew" in the last one. Another text or length could split a
    // multi-byte letter and leave invalid UTF-8.
    longName.resize(200);
    // An empty last field lets befriend() make a random invite id; only one entry fixes its own,
    // to give clients an id that looks like a path.
    const Odd odd[] = {
        {"30000001", "Thảo 🎉🌸 Vy", "generated", ""},
        {"30000002", longName, "generated", ""},
        {"30000003", "File Redirect", "redirect-file", ""},
        {"30000004", "Other Host", "redirect-host", ""},
        {"30000005", "Not A Picture", "not-image", ""},
        {"30000006", "Dot Dot", "generated", "../../escaped"},
        {"30000007", "Same Host Redirect", "redirect-same", ""},
    };
    int position = 0;
    for (const Odd& o : odd) {
        addUser(db, cache, o.id, o.name, o.pictureKind);
        befriend(db, cache, "10000006", o.id, position++, o.inviteId);
    }
}

// Expects a statement standing on a row whose first four columns are id, name, cover_id and
// picture_kind, in that order. Queries that need more put the extra columns after these.
SocialUser readUser(Statement& s) {
    return SocialUser{s.text(0), s.text(1), s.text(2), s.text(3)};
}

}  // namespace

SocialStore::SocialStore(SandboxDatabase& database, int tokenSeconds)
    : database_(database), tokenSeconds_(tokenSeconds) {}

void SocialStore::prepare(const std::string& seedPassword) {
    database_.locked([&](sqlite3* db, StatementCache& cache) {
        // Tables, accounts and the 'seeded' marker are committed together, so the marker cannot be
        // stored without the accounts it stands for. Once it exists, a different seedPassword has
        // no effect on the stored logins.
        Transaction tx(db);
        server::exec(db, SCHEMA);
        Statement seeded(db, cache, "SELECT value FROM social_meta WHERE key = 'seeded'");
        if (!seeded.step()) {
            seed(db, cache, seedPassword);
            Statement(db, cache, "INSERT INTO social_meta(key, value) VALUES('seeded', '1')").run();
            engine::log("sandbox: social network seeded with %zu accounts", sizeof(ACCOUNTS) / sizeof(ACCOUNTS[0]));
        }
        tx.commit();
    });
}

// An unknown email and a wrong password give the same nullopt, so the caller cannot tell them
// apart. The email must match the stored one exactly, including case.
std::optional<SocialUser> SocialStore::checkPassword(const std::string& email, const std::string& password) {
    return database_.locked([&](sqlite3* db, StatementCache& cache) -> std::optional<SocialUser> {
        Statement s(db, cache,
                    "SELECT id, name, cover_id, picture_kind, password_hash, salt FROM social_users WHERE email = ?");
        s.bind(1, email);
        // A user without a password hash is refused before any comparison.
        if (!s.step() || s.text(4).empty())
            return std::nullopt;
        if (!sameText(passwordHash(password, s.text(5)), s.text(4)))
            return std::nullopt;
        return readUser(s);
    });
}

// Adds a token without touching the user's earlier ones, so several sign-ins can be live at once.
std::string SocialStore::issueToken(const std::string& userId) {
    std::string token = "sbx_" + randomHex(24);
    database_.locked([&](sqlite3* db, StatementCache& cache) {
        int64_t now = unixNow();
        // Outdated tokens stay for a day past their expiry, so userOfToken() can still report them
        // as expired; once deleted here they count as unknown.
        Statement(db, cache, "DELETE FROM social_tokens WHERE expires_at < ?").bind(1, now - 86400).run();
        Statement(db, cache, "INSERT INTO social_tokens(token_hash, user_id, expires_at) VALUES(?, ?, ?)")
            .bind(1, sha256Hex(token))
            .bind(2, userId)
            .bind(3, now + tokenSeconds_)
            .run();
    });
    return token;
}

std::optional<SocialUser> SocialStore::userOfToken(const std::string& token, bool& expired) {
    // Set before any return, so the caller never reads a stale value.
    expired = false;
    if (token.empty())
        return std::nullopt;
    return database_.locked([&](sqlite3* db, StatementCache& cache) -> std::optional<SocialUser> {
        Statement s(db, cache,
                    "SELECT u.id, u.name, u.cover_id, u.picture_kind, t.expires_at FROM social_tokens t"
                    " JOIN social_users u ON u.id = t.user_id WHERE t.token_hash = ?");
        s.bind(1, sha256Hex(token));
        if (!s.step())
            return std::nullopt;
        // The expiry second itself is already too late: with expires_at 1000 a token works at 999
        // and is refused at 1000.
        if (s.integer(4) <= unixNow()) {
            expired = true;
            return std::nullopt;
        }
        return readUser(s);
    });
}

std::optional<SocialUser> SocialStore::user(const std::string& id) {
    return database_.locked([&](sqlite3* db, StatementCache& cache) -> std::optional<SocialUser> {
        Statement s(db, cache, "SELECT id, name, cover_id, picture_kind FROM social_users WHERE id = ?");
        s.bind(1, id);
        if (!s.step())
            return std::nullopt;
        return readUser(s);
    });
}

// Friends come in the order of their stored position, so a limit keeps the first ones. A limit of
// 0 gives an empty list.
std::vector<InvitableFriend> SocialStore::invitableFriends(const std::string& userId, size_t limit) {
    return database_.locked([&](sqlite3* db, StatementCache& cache) {
        std::vector<InvitableFriend> friends;
        Statement s(
            db, cache,
            "SELECT f.invite_id, u.id, u.name FROM social_friendships f JOIN social_users u ON u.id = f.friend_id"
            " WHERE f.user_id = ? ORDER BY f.position LIMIT ?");
        s.bind(1, userId).bind(2, static_cast<int64_t>(limit));
        while (s.step())
            friends.push_back({s.text(0), s.text(1), s.text(2)});
        return friends;
    });
}

// The batch shares one request id and one timestamp. An empty list still returns a request id but
// records nothing, and an invite id given twice is recorded twice.
std::optional<std::string> SocialStore::invite(const std::string& userId, const std::vector<std::string>& inviteIds,
                                               const std::string& message, std::vector<std::string>& invitedUserIds,
                                               std::string& unknown) {
    return database_.locked([&](sqlite3* db, StatementCache& cache) -> std::optional<std::string> {
        Transaction tx(db);
        std::string requestId = randomHex(8);
        int64_t now = unixNow();
        invitedUserIds.clear();
        for (const std::string& inviteId : inviteIds) {
            // The search includes the sender, because an invite id means something only among that
            // user's own friendships.
            Statement find(db, cache, "SELECT friend_id FROM social_friendships WHERE user_id = ? AND invite_id = ?");
            find.bind(1, userId).bind(2, inviteId);
            if (!find.step()) {
                // Returning before the commit is what refuses the whole batch. If the third id is
                // bad, invitedUserIds already holds two entries, so callers must use it only when
                // a request id comes back.
                unknown = inviteId;
                return std::nullopt;
            }
            std::string to = find.text(0);
            Statement(
                db, cache,
                "INSERT INTO social_invitations(request_id, from_id, to_id, message, created_at) VALUES(?, ?, ?, ?, ?)")
                .bind(1, requestId)
                .bind(2, userId)
                .bind(3, to)
                .bind(4, message)
                .bind(5, now)
                .run();
            invitedUserIds.push_back(to);
        }
        tx.commit();
        return requestId;
    });
}

std::vector<SentInvitation> SocialStore::sentInvitations(const std::string& userId) {
    return database_.locked([&](sqlite3* db, StatementCache& cache) {
        std::vector<SentInvitation> sent;
        // Ordering by the growing row id keeps the sending order even for invitations made within
        // the same second.
        Statement s(db, cache,
                    "SELECT i.id, i.request_id, i.to_id, u.name, i.created_at FROM social_invitations i"
                    " JOIN social_users u ON u.id = i.to_id WHERE i.from_id = ? ORDER BY i.id");
        s.bind(1, userId);
        while (s.step())
            sent.push_back({s.integer(0), s.text(1), s.text(2), s.text(3), s.integer(4)});
        return sent;
    });
}

// The id and createdAt of the given share are ignored: the database assigns the id and the clock
// gives the time.
int64_t SocialStore::addShare(const std::string& userId, const Share& share) {
    return database_.locked([&](sqlite3* db, StatementCache& cache) {
        Statement(db, cache,
                  "INSERT INTO social_shares(user_id, kind, link, title, caption, picture_file, created_at)"
                  " VALUES(?, ?, ?, ?, ?, ?, ?)")
            .bind(1, userId)
            .bind(2, share.kind)
            .bind(3, share.link)
            .bind(4, share.title)
            .bind(5, share.caption)
            .bind(6, share.pictureFile)
            .bind(7, unixNow())
            .run();
        // SQLite keeps this value per connection, so it has to be read before the lock is released
        // and another insert changes it.
        return static_cast<int64_t>(sqlite3_last_insert_rowid(db));
    });
}

std::vector<Share> SocialStore::shares(const std::string& userId) {
    return database_.locked([&](sqlite3* db, StatementCache& cache) {
        std::vector<Share> out;
        // The columns follow the order of Share's fields, because each row is turned into a Share
        // by position; change both together.
        Statement s(db, cache,
                    "SELECT id, kind, link, title, caption, picture_file, created_at FROM social_shares"
                    " WHERE user_id = ? ORDER BY id");
        s.bind(1, userId);
        while (s.step())
            out.push_back({s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5), s.integer(6)});
        return out;
    });
}

// Searches only the user's own shares, so the id of someone else's share gives nullopt. Every call
// loads all of the user's shares.
std::optional<Share> SocialStore::share(const std::string& userId, int64_t id) {
    for (Share& s : shares(userId))
        if (s.id == id)
            return s;
    return std::nullopt;
}

}  // namespace sandbox
