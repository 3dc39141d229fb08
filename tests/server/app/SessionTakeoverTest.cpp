// A fresh connection from the same address (one home network, one carrier's NAT) that names a
// player's id must not take the player's session, coins or game.
#include "AppFixture.h"
#include "msocket/requests/CancelGameRequest.h"
#include "msocket/requests/FindingRequest.h"
#include "msocket/requests/GetMissionRequest.h"
#include "msocket/requests/NewMissionRequest.h"
#include "msocket/requests/ReconnectionRequest.h"
#include "msocket/requests/StartGameRequest.h"
#include "msocket/requests/UserInfoRequest.h"
#include "msocket/responses/ReconnectionResponse.h"

using namespace servertest;

class SessionTakeover : public AppFixture {};

TEST_F(SessionTakeover, OnlyTheClientWithTheLoginsSecretResumesTheSession) {
    startServer();
    auto victim = connect();
    auto login = this->login(*victim, "victim-device");
    ASSERT_EQ(login->resumeSecret.size(), 32u);
    const long id = login->userId;
    victim->send(packed<msocket::GetMissionRequest>());
    auto offer = victim->waitFor(300001, 5s);
    ASSERT_TRUE(offer && offer->success());
    victim->send(packed<msocket::NewMissionRequest>(msocket::toInt(offer->fields()[0])));
    auto created = victim->waitFor(300002, 5s);
    ASSERT_TRUE(created && created->success());
    const long gameId = msocket::toLong(created->fields()[0]);
    victim->send(packed<msocket::StartGameRequest>(gameId));
    ASSERT_TRUE(victim->waitFor(60, 5s));

    // While the victim is still connected, and after the victim's connection dropped: the
    // design's request (no secret) and a guessed secret get the invalid-session reply and
    // nothing else; the stranger can then spend nothing.
    for (bool dropped : {false, true}) {
        if (dropped) victim->close();
        for (const std::string& guess : {std::string(), std::string(32, '0')}) {
            auto stranger = connect();
            stranger->send(packed<msocket::ReconnectionRequest>(2, id, gameId, guess));
            auto refused = stranger->waitFor(9999, 5s);
            EXPECT_TRUE(refused) << (dropped ? "dropped" : "connected") << " guess '" << guess << "'";
            stranger->send(packed<msocket::CancelGameRequest>(gameId));
            stranger->send(packed<msocket::FindingRequest>());
            EXPECT_TRUE(stranger->waitFor(9999, 5s));
            // Replies come in order: a reconnection reply would be queued by now.
            for (const server::ServerMessage& m : stranger->inbox()) EXPECT_NE(m.code, 3);
        }
        if (!dropped) {
            // The victim was not kicked off.
            victim->send(packed<msocket::UserInfoRequest>(id));
            auto info = victim->waitFor(300005, 5s);
            ASSERT_TRUE(info) << "the victim's connection was taken";
            EXPECT_TRUE(info->success());
        }
    }

    // The victim's client reopens and sends its ReconnectionRequest with the secret: the mission
    // it was playing is there.
    auto back = connect();
    back->send(packed<msocket::ReconnectionRequest>(2, id, gameId, login->resumeSecret));
    auto state = back->waitFor(3, 5s);
    ASSERT_TRUE(state);
    auto resumed = asClient<msocket::ReconnectionResponse>(state->text);
    EXPECT_TRUE(resumed->success);
    EXPECT_EQ(resumed->reconnectKind, 1);
    EXPECT_EQ(resumed->gameId, gameId);
    EXPECT_EQ(server->log().find(login->resumeSecret), std::string::npos) << "the secret was logged";
}
