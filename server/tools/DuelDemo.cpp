// duel-demo: two simulated players log in to a running game server, find each other and play one
// whole duel over the real protocol, printing each question, both answers, the verdicts and the
// final coins. Exit code 0 when the duel ended and the coins add up.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/base/Log.h"
#include "server/tools/ProtocolClient.h"
#include "msocket/MessageText.h"

using namespace server;
using namespace std::chrono_literals;

namespace {

// One simulated player with its own connection. The coin field holds the balance from login until
// the end of the duel, when the server's fresh figure replaces it.
struct DemoPlayer {
    const char* label = "";
    ProtocolClient client;
    long id = 0;
    long coin = 0;
    int accuracy = 70;  // percent of questions answered right
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "duel-demo: %s\n", what);
    std::exit(1);
}

// Waits for one message code and ends the process when it does not come in time, so callers can
// use the result unchecked. Messages with other codes stay in the client's inbox for a later call.
ServerMessage expect(DemoPlayer& p, int code, std::chrono::milliseconds timeout = 20s) {
    std::optional<ServerMessage> m = p.client.waitFor(code, timeout);
    if (!m) {
        std::fprintf(stderr, "duel-demo: %s got no message %d\n", p.label, code);
        std::exit(1);
    }
    return *m;
}

}  // namespace

// Runs the two players in lockstep on one thread: login, matchmaking, ready, the questions, then
// the balances. Where the server needs both players, both requests go out before either reply is
// awaited.
int main(int argc, char** argv) {
    // The client reader logs every frame it reads; the demo tells the story itself.
    engine::setLogToStderr(false);
    std::string host = "127.0.0.1";
    int port = 0;
    // Stopping one short of argc guarantees that a flag's value exists; a flag in last place is
    // ignored. A port that is not a number becomes 0 and leads to the usage message.
    for (int i = 1; i + 1 < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--host") host = argv[++i];
        else if (arg == "--port") port = std::atoi(argv[++i]);
    }
    if (port <= 0) fail("usage: duel-demo --port GAME_PORT [--host 127.0.0.1]");

    std::mt19937 random(std::random_device{}());
    DemoPlayer players[2];
    players[0].label = "Ann";
    players[1].label = "Bo";
    players[1].accuracy = 55;
    // The random suffix keeps a run from normally reusing an earlier run's accounts. It is drawn
    // once, so both names share it, as in "demo-Ann-4711" and "demo-Bo-4711".
    std::string suffix = std::to_string(std::random_device{}() % 1000000);
    for (DemoPlayer& p : players) {
        if (!p.client.connect(host, port)) fail("cannot connect to the game server");
        p.client.send(ProtocolClient::login(std::string("demo-") + p.label + "-" + suffix, "", 2));
        ServerMessage login = expect(p, 100001);
        if (!login.success()) fail("login refused");
        std::vector<std::string> f = login.fields();
        p.id = msocket::toLong(f[0]);
        p.coin = msocket::toLong(f[2]);
        std::printf("%s logged in as player %ld (%s) with %ld coins\n", p.label, p.id, f[1].c_str(), p.coin);
    }
    // Both requests must be out before the first wait: a match needs two players, so waiting for
    // Ann's reply before Bo has asked would run into the timeout.
    for (DemoPlayer& p : players) p.client.send(ProtocolClient::request(300003));
    long gameId = 0;
    int questionCount = 0;
    for (DemoPlayer& p : players) {
        ServerMessage found = expect(p, 300003);
        if (!found.success()) fail("matchmaking refused");
        gameId = msocket::toLong(found.fields(0)[0]);
        questionCount = msocket::toInt(found.fields(0)[2]);
        if (&p == &players[0])
            std::printf("match: game %ld, stake %s, %d questions\n", gameId, found.fields(0)[1].c_str(), questionCount);
    }
    for (DemoPlayer& p : players) p.client.send(ProtocolClient::request(1108, {std::to_string(gameId)}));

    // Uses the balances from login, before this duel could take any stake, so the final comparison
    // covers the whole duel.
    long totalBefore = players[0].coin + players[1].coin;
    for (int asked = 0; asked < questionCount; ++asked) {
        // Both connections are read to keep them on the same question, though only Ann's copy is
        // printed. Section 0 carries the result of the question before, section 1 the new
        // question.
        ServerMessage q[2] = {expect(players[0], 60), expect(players[1], 60)};
        std::vector<std::string> results = q[0].fields(0);
        // The block is printed only with a positive first field and at least the eight fields that
        // the indexes up to 7 need.
        if (msocket::toInt(results[0]) > 0 && results.size() >= 8) {
            // The result block names its two players by id, in the server's order.
            auto labelOf = [&](const std::string& id) {
                return msocket::toLong(id) == players[0].id ? players[0].label : players[1].label;
            };
            std::printf("  right answer was %s; points %s %s, %s %s\n", results[1].c_str(),
                        labelOf(results[2]), results[4].c_str(), labelOf(results[5]), results[7].c_str());
        }
        std::vector<std::string> question = q[0].fields(1);
        if (question.size() < 6) fail("question without four answers");
        std::printf("Q%s: %s\n    1) %s  2) %s  3) %s  4) %s\n", question[0].c_str(), question[1].c_str(),
                    question[2].c_str(), question[3].c_str(), question[4].c_str(), question[5].c_str());
        // The demo players do not know the answer: each picks one, and the verdict tells.
        for (DemoPlayer& p : players) {
            int choice = std::uniform_int_distribution<int>(1, 4)(random);
            std::printf("  %s answers %d\n", p.label, choice);
            // The question's own number goes back with the choice, after the game id.
            p.client.send(ProtocolClient::request(62, {std::to_string(gameId), std::to_string(choice), question[0]}));
        }
        // Ann's connection delivers the verdicts on both players, so two are read from it. They
        // may come in either order, hence the lookup by player id.
        for (int verdicts = 0; verdicts < 2; ++verdicts) {
            ServerMessage v = expect(players[0], 62);
            std::vector<std::string> f = v.fields();
            const char* who = msocket::toLong(f[0]) == players[0].id ? players[0].label : players[1].label;
            std::printf("  verdict: %s is %s, %s points\n", who, msocket::toFlag(f[1]) ? "right" : "wrong", f[2].c_str());
        }
    }
    long totalAfter = 0;
    for (DemoPlayer& p : players) {
        ServerMessage end = expect(p, 1114);
        // The second section holds one record per player, and each player prints just the one with
        // its own id.
        for (const std::string& record : msocket::split(end.sections().at(1), msocket::SEP_RECORD)) {
            std::vector<std::string> f = msocket::split(record, msocket::SEP_FIELD);
            if (msocket::toLong(f[0]) != p.id) continue;
            std::printf("%s: %s points, coins %+ld, experience +%s\n", p.label, f[4].c_str(), msocket::toLong(f[1]),
                        f[2].c_str());
        }
        // The balance is asked for anew instead of being worked out from the end message, so the
        // check below tests what the server holds.
        p.client.send(ProtocolClient::request(300005, {std::to_string(p.id)}));
        ServerMessage info = expect(p, 300005);
        p.coin = msocket::toLong(info.fields()[1]);
        totalAfter += p.coin;
        std::printf("%s now has %ld coins\n", p.label, p.coin);
    }
    // One player's gain must be the other's loss: 500 and 500 before may become 600 and 400, but a
    // total of 990 fails the run.
    if (totalAfter != totalBefore) fail("coins were not conserved");
    std::printf("duel over: %ld coins before and after\n", totalAfter);
    return 0;
}
