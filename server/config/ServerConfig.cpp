#include "server/config/ServerConfig.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "engine/platform/SettingsText.h"
#include "server/storage/OpenStorage.h"

namespace server {
namespace {

// Strict number parsing for settings: a typo must stop the server, not become 0.
bool parseLong(const std::string& text, long low, long high, long& out) {
    // strtol converts nothing in an empty text and leaves `end` on the terminator, which would
    // otherwise pass the check below as a valid 0.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a leftover value would
    // make a good number look bad.
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    // `end` must have reached the terminator, so "80x" is refused instead of being read as 80.
    // With the range 0 to 65535, "70000" parses but is refused too. `out` is written only after
    // all checks pass.
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

// Accepts just these lower-case spellings; "True" or an empty text is refused. `out` keeps its
// value on refusal.
bool parseBool(const std::string& text, bool& out) {
    if (text == "1" || text == "true" || text == "on" || text == "yes") { out = true; return true; }
    if (text == "0" || text == "false" || text == "off" || text == "no") { out = false; return true; }
    return false;
}

// One row of the table. `key` is the bare name without dashes, from which the flag and the
// environment variable follow. `set` returns false to refuse a value, and `show` gives the text
// that the help prints as the default.
struct Setting {
    const char* key;
    const char* help;
    std::function<bool(ServerConfig&, const std::string&)> set;
    std::function<std::string(const ServerConfig&)> show;
};

// Makes a row for an integer field of type T, which is deduced from the member pointer. Both
// bounds are inclusive.
template <typename T>
Setting number(const char* key, const char* help, T ServerConfig::*field, long low, long high) {
    return {key, help,
            [field, low, high](ServerConfig& c, const std::string& v) {
                long parsed = 0;
                if (!parseLong(v, low, high, parsed)) return false;
                // The cast does not check anything itself, so the range given in the table must
                // fit the field's type.
                c.*field = static_cast<T>(parsed);
                return true;
            },
            [field](const ServerConfig& c) { return std::to_string(c.*field); }};
}

// Every value is accepted, even an empty one, which has a meaning for some settings: an empty
// match-dir asks for the default folder, and an empty sandbox-url means no social network.
Setting text(const char* key, const char* help, std::string ServerConfig::*field) {
    return {key, help,
            [field](ServerConfig& c, const std::string& v) { c.*field = v; return true; },
            [field](const ServerConfig& c) { return c.*field; }};
}

// A key: set like a text, never shown (not even its default in the help).
Setting secret(const char* key, const char* help, std::string ServerConfig::*field) {
    // An empty key is the only value refused. applySetting quotes a refused value in its error, so
    // a real key does not end up in that message.
    return {key, help,
            [field](ServerConfig& c, const std::string& v) { c.*field = v; return !v.empty(); },
            [](const ServerConfig&) { return std::string("hidden"); }};
}

// The database setting: SQLite (empty) or a PostgreSQL connection string, shown without its password.
Setting database(const char* key, const char* help, std::string ServerConfig::*field) {
    return {key, help,
            [field](ServerConfig& c, const std::string& v) {
                if (!v.empty() && !isPostgresUrl(v)) return false;
                c.*field = v;
                return true;
            },
            [field](const ServerConfig& c) { return redactedDatabaseUrl(c.*field); }};
}

// parseBool writes straight into the field, which is fine because it touches it only when the text
// is accepted.
Setting flag(const char* key, const char* help, bool ServerConfig::*field) {
    return {key, help,
            [field](ServerConfig& c, const std::string& v) { return parseBool(v, c.*field); },
            [field](const ServerConfig& c) { return std::string(c.*field ? "on" : "off"); }};
}

const std::vector<Setting>& settings() {
    static const std::vector<Setting> table = {
        text("listen", "address both services listen on", &ServerConfig::listen),
        number("game-port", "TCP port of the game protocol (0: any free port)", &ServerConfig::gamePort, 0, 65535),
        number("http-port", "TCP port of the content web service (0: any free port)", &ServerConfig::httpPort, 0, 65535),
        text("data-dir", "folder of the SQLite database", &ServerConfig::dataDir),
        database("database", "the database: empty for SQLite in --data-dir, or a PostgreSQL connection string postgresql://USER[:PASSWORD]@HOST[:PORT]/NAME (the password is never shown)", &ServerConfig::database),
        text("content-dir", "folder of the served content tree", &ServerConfig::contentDir),
        text("match-dir", "folder of the private question bank of duels and missions (default: content/match next to content/www)", &ServerConfig::matchDir),
        number("io-threads", "network event loops (0: one per CPU the process may run on)", &ServerConfig::ioThreads, 0, 256),
        number("starting-coins", "coins of a new player", &ServerConfig::startingCoins, 0, LONG_MAX),
        number("stake", "coins each player puts into a duel", &ServerConfig::stake, 0, 1000000000L),
        number("duel-questions", "questions per duel", &ServerConfig::duelQuestions, 1, 50),
        number("question-seconds", "answer clock of a question", &ServerConfig::questionSeconds, 1, 600),
        number("question-lead-ms", "time the client shows a question before its clock runs", &ServerConfig::questionLeadMs, 0, 60000),
        number("result-display-ms", "time the client shows a closed question's results", &ServerConfig::resultDisplayMs, 0, 60000),
        number("start-timeout", "seconds a duel waits for both StartGameRequests", &ServerConfig::startTimeoutSeconds, 0, 600),
        number("bot-after", "seconds a lone player waits before a bot joins (0: no bots)", &ServerConfig::botAfterSeconds, 0, 3600),
        number("grace-seconds", "seconds a player may be away before losing the duel", &ServerConfig::graceSeconds, 0, 3600),
        number("resume-window", "seconds a dropped session can be resumed by reconnection", &ServerConfig::resumeWindowSeconds, 0, 86400),
        number("min-answer-ms", "answers sooner than this after a question's clock starts are refused", &ServerConfig::minAnswerMs, 0, 60000),
        number("mission-id", "id of the day's mission", &ServerConfig::missionId, 1, INT_MAX),
        number("mission-target", "correct answers the mission asks for", &ServerConfig::missionTarget, 1, 1000),
        number("mission-seconds", "time limit of the mission", &ServerConfig::missionSeconds, 1, 3600),
        number("mission-fee", "coins the mission costs", &ServerConfig::missionFee, 0, 1000000000L),
        number("mission-reward", "coins a won mission pays", &ServerConfig::missionReward, 0, 1000000000L),
        number("missions-per-day", "missions a player may start per day", &ServerConfig::missionsPerDay, 0, 1000),
        number("mission-lead-ms", "time the offline screen shows a mission question's title before its clock runs", &ServerConfig::missionLeadMs, 0, 60000),
        number("mission-result-ms", "time the offline screen shows an answer's verdict before the next question", &ServerConfig::missionResultMs, 0, 60000),
        number("mission-timeout-result-ms", "time the offline screen shows a time-out before the next question", &ServerConfig::missionTimeoutResultMs, 0, 60000),
        number("mission-grace-ms", "a mission answer this late after the clock ran out still counts", &ServerConfig::missionGraceMs, 0, 60000),
        number("reward-like-offers", "like rewards offered per day", &ServerConfig::rewardLikeOffers, 0, 100),
        number("reward-like-coins", "coins of the like reward", &ServerConfig::rewardLikeCoins, 0, 1000000000L),
        number("reward-share-offers", "share rewards offered per day", &ServerConfig::rewardShareOffers, 0, 100),
        number("reward-share-coins", "coins of the share reward", &ServerConfig::rewardShareCoins, 0, 1000000000L),
        number("reward-video-offers", "video rewards offered per day", &ServerConfig::rewardVideoOffers, 0, 100),
        number("reward-video-coins", "coins of the video reward", &ServerConfig::rewardVideoCoins, 0, 1000000000L),
        number("practice-fee", "coins to continue an offline practice game", &ServerConfig::practiceFee, 0, 1000000000L),
        number("invite-reward", "coins per newly invited friend", &ServerConfig::inviteRewardCoins, 0, 1000000000L),
        number("invite-daily-cap", "invited friends rewarded per day", &ServerConfig::inviteDailyCap, 0, 10000),
        text("sandbox-url", "address of the social network that confirms social logins and invitations (empty: social logins are refused)", &ServerConfig::sandboxUrl),
        number("social-timeout-ms", "longest wait for one answer of the social network", &ServerConfig::socialTimeoutMs, 100, 60000),
        flag("unchecked-social-logins", "without --sandbox-url, take social logins at their word (testing only)", &ServerConfig::uncheckedSocialLogins),
        flag("sandbox-charges", "grant coins for time rewards without checks (testing only)", &ServerConfig::sandboxCharges),
        secret("store-receipt-key", "key the store signs purchase receipts with (the sandbox's public test key unless set: with --sandbox-url, the server then starts only with --allow-test-receipt-key)", &ServerConfig::storeReceiptKey),
        flag("allow-test-receipt-key", "with --sandbox-url, accept store receipts signed with the sandbox's public test key (testing only: anyone can sign them)", &ServerConfig::allowTestReceiptKey),
        number("sandbox-charge-coins", "coins a sandbox charge grants", &ServerConfig::sandboxChargeCoins, 0, 1000000000L),
        text("ad-id-1", "first advertising unit id", &ServerConfig::adId1),
        text("ad-id-2", "second advertising unit id", &ServerConfig::adId2),
        text("ad-id-3", "third advertising unit id", &ServerConfig::adId3),
        number("requests-per-second", "sustained requests a connection may send", &ServerConfig::requestsPerSecond, 1, 1000000),
        number("request-burst", "requests a connection may send at once", &ServerConfig::requestBurst, 1, 1000000),
        number("max-outgoing-bytes", "queued outgoing bytes after which a connection is closed", &ServerConfig::maxOutgoingBytes, 1024, 1L << 30),
        number("max-connections", "game connections held at once (0: from the descriptor limit)", &ServerConfig::maxConnections, 0, 10000000),
        number("http-threads", "worker threads of the content web service", &ServerConfig::httpThreads, 2, 1024),
        number("http-connections-per-address", "content connections one address may hold", &ServerConfig::httpConnectionsPerAddress, 1, 100000),
        number("http-header-seconds", "seconds a content request may take to send its headers", &ServerConfig::httpHeaderSeconds, 1, 600),
        number("http-timeout-seconds", "seconds one content read or write may wait", &ServerConfig::httpTimeoutSeconds, 1, 600),
        number("max-connections-per-address", "connections held at once from one address (0: no cap)", &ServerConfig::maxConnectionsPerAddress, 0, 10000000),
        number("frame-timeout-ms", "a game connection that begins a frame and does not complete it within this is closed (0: off)", &ServerConfig::frameTimeoutMs, 0, 3600000),
        number("login-timeout-ms", "a game connection not logged in within this is closed (0: off)", &ServerConfig::loginTimeoutMs, 0, 3600000),
        number("idle-timeout-ms", "a game connection silent for this long is closed (0: off)", &ServerConfig::idleTimeoutMs, 0, 3600000),
    };
    return table;
}

const Setting* findSetting(const std::string& key) {
    for (const Setting& s : settings())
        if (key == s.key) return &s;
    return nullptr;
}

// Turns a key into its variable name: "game-port" becomes GAME_PORT behind the prefix. The cast to
// unsigned char is needed because toupper is undefined for negative char values.
std::string envName(const std::string& key) {
    std::string name = "QUORVANTA_";
    for (char c : key) name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Applies the file line by line and stops at the first bad one; the settings of the lines before
// it stay in `config`, so the caller must give up on an error rather than use the result.
bool readConfigFile(ServerConfig& config, const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) { error = "cannot read config file " + path; return false; }
    // The stream buffer iterators keep spaces and line breaks, which the line parser needs. The
    // extra parentheses around the first argument keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const engine::SettingsLine& setting : engine::parseSettingsText(text)) {
        // Puts the place in front of the message, as in "server.conf:3: expected key=value".
        const std::string where = path + ":" + std::to_string(setting.number) + ": ";
        if (!setting.hasEquals) {
            error = where + "expected key=value";
            return false;
        }
        if (!applySetting(config, setting.key, setting.value, error)) {
            error = where + error;
            return false;
        }
    }
    return true;
}

}  // namespace

bool applySetting(ServerConfig& config, const std::string& key, const std::string& value, std::string& error) {
    const Setting* s = findSetting(key);
    if (!s) { error = "unknown setting '" + key + "'"; return false; }
    if (!s->set(config, value)) {
        // A connection string may hold a password.
        error = "bad value '" + (key == "database" ? redactedDatabaseUrl(value) : value) + "' for " + key;
        return false;
    }
    return true;
}

// A failure is reported through result.error, and result.config may then be half filled, so the
// caller has to check helpRequested and error first. Nothing is thrown here on purpose for bad
// input; the first problem ends the load.
ConfigResult loadServerConfig(const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& environment) {
    ConfigResult result;
    // Flags are collected first so that --config is read before the environment and the flags.
    std::vector<std::pair<std::string, std::string>> flags;
    std::string configFile;
    // Only the starting value: a --config flag below replaces it.
    if (auto it = environment.find("QUORVANTA_CONFIG"); it != environment.end()) configFile = it->second;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Returns before any file or variable is read, so help works even with a broken
        // configuration. Arguments are taken in order, though, so a bad one standing earlier is
        // reported instead.
        if (arg == "--help" || arg == "-h") { result.helpRequested = true; return result; }
        if (arg.rfind("--", 0) != 0) { result.error = "unexpected argument '" + arg + "'"; return result; }
        std::string key = arg.substr(2), value;
        // Both "--stake=100" and "--stake 100" give the key "stake" and the value "100". Only the
        // first '=' splits, so a value may contain further ones.
        size_t eq = key.find('=');
        if (eq != std::string::npos) {
            value = key.substr(eq + 1);
            key = key.substr(0, eq);
        } else if (i + 1 < arguments.size()) {
            // Takes the next argument whatever it looks like and steps over it, so "--stake -5"
            // reaches the setting as "-5" and is refused there by the range, not here as an
            // unknown flag.
            value = arguments[++i];
        } else {
            result.error = "missing value for --" + key;
            return result;
        }
        // The last --config wins, and just one file is read. Other flags keep their order, so when
        // one is repeated its last value stands, though every earlier value must be valid too.
        if (key == "config") configFile = value;
        else flags.emplace_back(key, value);
    }
    if (!configFile.empty() && !readConfigFile(result.config, configFile, result.error)) return result;
    // Walks the table rather than the environment, so variables that match no setting are ignored,
    // while an unknown key in the file or a flag is an error. A variable that is set but empty
    // still counts as a value, which a numeric setting refuses.
    for (const Setting& s : settings()) {
        auto it = environment.find(envName(s.key));
        if (it != environment.end() && !applySetting(result.config, s.key, it->second, result.error)) {
            result.error = envName(s.key) + ": " + result.error;
            return result;
        }
    }
    for (const auto& [key, value] : flags)
        if (!applySetting(result.config, key, value, result.error)) return result;
    // The result can be dropped because a failure also fills result.error, which is what the
    // caller looks at.
    resolveMatchDir(result.config, result.error);
    return result;
}

// Fills in an empty matchDir and refuses one that lies inside the served folder. ServerApp::start
// calls it as well; a second call finds matchDir already set and just repeats the check.
bool resolveMatchDir(ServerConfig& config, std::string& error) {
    namespace fs = std::filesystem;
    // "a/b/" and "a/b" name the same folder.
    auto folder = [](const fs::path& path) {
        // Normalizing keeps a trailing slash as an empty last element. Dropping it matters twice
        // below: filename() would be empty for "content/www/", and the comparison by elements
        // would see one element too many.
        fs::path normal = path.lexically_normal();
        return normal.has_filename() ? normal : normal.parent_path();
    };
    fs::path content = folder(config.contentDir);
    if (config.matchDir.empty()) {
        // The default exists only for the known layout: "/srv/content/www" gives
        // "/srv/content/match". For any other folder there is no sibling to rely on, so the
        // setting has to be given.
        if (content.filename() != "www" || content.parent_path().filename() != "content") {
            error = "match-dir is required when content-dir is not a .../content/www folder";
            return false;
        }
        config.matchDir = (content.parent_path() / "match").string();
    }
    std::error_code ignored;
    // weakly_canonical resolves symbolic links in the part of the path that exists and accepts a
    // missing rest. A link that leads into the served tree is thus compared by its real place, and
    // the folder need not exist yet.
    fs::path match = folder(fs::weakly_canonical(config.matchDir, ignored));
    fs::path served = folder(fs::weakly_canonical(config.contentDir, ignored));
    // The served tree hands out its question files: the private bank must not be among them.
    auto [servedEnd, matchAt] = std::mismatch(served.begin(), served.end(), match.begin(), match.end());
    // The paths are compared element by element, and reaching the end of `served` means that it is
    // a prefix of `match` or equal to it. With "/srv/content/www" served, "/srv/content/www/match"
    // is refused, while "/srv/content/www2" passes because "www2" differs from "www" as a whole
    // element; a plain text prefix would confuse the two.
    if (servedEnd == served.end()) {
        error = "match-dir " + config.matchDir + " lies inside the served content-dir " + config.contentDir;
        return false;
    }
    return true;
}

std::string helpText() {
    std::ostringstream out;
    // A fresh config supplies the defaults, so the help shows the built-in values and not those of
    // the current file, environment or flags. Secrets show as "hidden".
    ServerConfig defaults;
    out << "Usage: quorvanta-server [--config FILE] [--SETTING VALUE]...\n"
           "Settings come from FILE (key=value lines), then QUORVANTA_<SETTING> environment\n"
           "variables, then flags; flags win.\n\n";
    for (const Setting& s : settings()) {
        std::string left = std::string("  --") + s.key + " (" + s.show(defaults) + ")";
        out << left;
        // Pads the left part to 40 characters so the descriptions line up: 25 characters get 15
        // spaces. A longer part gets no padding, and the single space on the next line still
        // separates it from its description.
        for (size_t n = left.size(); n < 40; ++n) out << ' ';
        out << ' ' << s.help << '\n';
    }
    return out.str();
}

int defaultMaxConnections(long long descriptorLimit, int ioThreads, int httpThreads) {
    // The database (two connections with their log and index files), standard streams and log,
    // both listeners, the game loop and the social network's transfers; two per network event
    // loop; per content worker its connection and the file it sends, and as many waiting.
    const long long reserved = 64 + 2LL * std::max(ioThreads, 1) + 4LL * httpThreads;
    const long long cap = std::max(descriptorLimit / 4, descriptorLimit - reserved);
    return static_cast<int>(std::clamp<long long>(cap, 1, 10000000));
}

}  // namespace server
