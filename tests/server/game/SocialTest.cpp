/*
 * Checks how players find and invite each other, and what a logout does to a connection. An
 * invitation goes from the inviter's session to the invited one; accepting it sends both a FINDING
 * message for the same game, while declining informs the inviter alone. Each player has a session
 * of their own, so the tests can tell who received a message and who did not.
 */
#include "GameFixture.h"
#include "msocket/requests/AnswerInvitingRequest.h"
#include "msocket/requests/InviteRequest.h"
#include "msocket/requests/LogoutRequest.h"
#include "msocket/requests/OnlineListRequest.h"
#include "msocket/requests/UserInfoRequest.h"
#include "msocket/responses/InviteResponse.h"
#include "msocket/responses/OnlineListResponse.h"
#include "msocket/responses/OnlinePlayerData.h"

using namespace servertest;

class SocialTest : public GameFixture {};

TEST_F(SocialTest, AnAcceptedInvitationStartsADuelBetweenTheTwo) {
    auto a = open("10.0.0.1"), b = open("10.0.0.2");
    long aId = login(a, "device-a"), bId = login(b, "device-b");

    request(a, packed<msocket::OnlineListRequest>());
    auto list = a->reply<msocket::OnlineListResponse>(server::code::ONLINE_LIST);
    // Both players are online but the list holds one entry: whoever asks is left out.
    ASSERT_EQ(list->players.size(), 1u);
    EXPECT_EQ(list->players[0]->userId, bId);

    request(a, packed<msocket::InviteRequest>(bId));
    auto invite = b->reply<msocket::InviteResponse>(server::code::INVITE);
    EXPECT_EQ(invite->userId, aId);
    EXPECT_EQ(invite->name, "Player" + std::to_string(aId));
    EXPECT_TRUE(a->take(server::code::INVITE).empty());  // the client would show the inviter a dialog

    request(b, packed<msocket::AnswerInvitingRequest>(aId, true));
    auto found = b->reply<msocket::FindingResponse>(server::code::FINDING);
    EXPECT_TRUE(found->success);
    // Equal game ids show that both players were put into one duel, not into two separate
    // searches.
    EXPECT_EQ(a->reply<msocket::FindingResponse>(server::code::FINDING)->gameId, found->gameId);
    // Players in a running duel are not listed and cannot be invited.
    auto c = open("10.0.0.3");
    login(c, "device-c");
    request(c, packed<msocket::OnlineListRequest>());
    // With a and b in their duel and c left out of its own list, nobody remains, and an empty list
    // is answered without success.
    EXPECT_FALSE(c->reply<msocket::OnlineListResponse>(server::code::ONLINE_LIST)->success);
    request(c, packed<msocket::InviteRequest>(aId));
    EXPECT_TRUE(a->take(server::code::INVITE).empty());
    // c is told at once, as by a decline, instead of waiting for an answer that cannot come.
    auto refused = c->take(server::code::ANSWER_INVITING);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("unavailable"), std::string::npos);
}

// An acceptance counts only if it matches an open invitation from the named inviter to the player
// who sends it.
TEST_F(SocialTest, OnlyTheInvitedPlayerCanAcceptAndADeclineStartsNothing) {
    auto a = open("10.0.0.1"), b = open("10.0.0.2"), c = open("10.0.0.3");
    long aId = login(a, "device-a"), bId = login(b, "device-b");
    login(c, "device-c");
    // c was never invited by a: accepting on a's behalf does nothing.
    request(c, packed<msocket::AnswerInvitingRequest>(aId, true));
    EXPECT_TRUE(a->take(server::code::FINDING).empty());
    request(a, packed<msocket::InviteRequest>(bId));
    // The decline also closes the invitation, so the later acceptance by the same player finds
    // nothing to accept.
    request(b, packed<msocket::AnswerInvitingRequest>(aId, false));
    EXPECT_EQ(a->take(server::code::ANSWER_INVITING).size(), 1u);
    EXPECT_TRUE(a->take(server::code::FINDING).empty());
    request(b, packed<msocket::AnswerInvitingRequest>(aId, true));  // the invitation is used up
    EXPECT_TRUE(a->take(server::code::FINDING).empty());
}

// The connection itself stays open after the logout, and a request on it is answered with
// SESSION_INVALID. The player asks for their own id, so the refusal is due to the ended login and
// not to whom they ask about.
TEST_F(SocialTest, LogoutEndsTheSessionOfTheConnection) {
    auto a = open();
    long id = login(a, "device-a");
    request(a, packed<msocket::LogoutRequest>());
    EXPECT_EQ(game->playersOnline(), 0u);
    request(a, packed<msocket::UserInfoRequest>(id));
    EXPECT_EQ(a->take(server::code::SESSION_INVALID).size(), 1u);
}
