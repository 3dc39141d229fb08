/*
 * Sends packed client requests to GameService over test sessions and decodes the replies as a
 * client would, covering logins, rewards, charges, rankings and resumption. The config, storage,
 * clock and service come from the fixture. A test that changes a config switch builds a new
 * service on the same storage, so accounts and coins carry over while connections have to be
 * opened and logged in anew. Balances are compared with the starting 5000 coins, which shows that
 * refused requests moved nothing.
 */
#include "GameFixture.h"
#include "msocket/requests/ChangeAvatarRequest.h"
#include "msocket/requests/FreeChargeRequest.h"
#include "msocket/requests/GetMissionRequest.h"
#include "msocket/requests/IAPChargeRequest.h"
#include "msocket/requests/LogoutRequest.h"
#include "msocket/requests/PingRequest.h"
#include "msocket/requests/RankingRequest.h"
#include "msocket/requests/StatisticRequest.h"
#include "msocket/requests/UserInfoRequest.h"
#include "msocket/responses/ChangeAvatarResponse.h"
#include "msocket/responses/FreeChargeResponse.h"
#include "msocket/responses/IAPChargeResponse.h"
#include "msocket/responses/RankingResponse.h"
#include "msocket/responses/SessionInvalidResponse.h"
#include "msocket/responses/StatisticResponse.h"
#include "msocket/responses/UserInfoResponse.h"

using namespace servertest;
using server::code::FREE_CHARGE;
using server::code::SESSION_INVALID;

class AccountTest : public GameFixture {
protected:
    static std::string invited(const std::vector<std::string>& names) {
        // The factory returns a raw pointer; the unique_ptr owns it and frees it once pack() has
        // produced the text.
        std::unique_ptr<msocket::IRequest> r(msocket::FreeChargeRequest::createInvitableType(names));
        return r->pack();
    }
};

TEST_F(AccountTest, FirstLoginCreatesThePlayerWithEveryField) {
    auto s = open();
    request(s, packed<msocket::LoginRequest>(std::string("device-1"), std::string(), std::string("phone"), 1, 2));
    auto reply = s->reply<msocket::LoginResponse>(server::code::LOGIN);
    ASSERT_TRUE(reply->success);
    EXPECT_GT(reply->userId, 0);
    EXPECT_EQ(reply->coin, 5000);
    EXPECT_EQ(reply->level, 1);
    // The first avatar is checked as a range because the number is not fixed; 1 to 12 are also the
    // bounds that a change of avatar has to respect.
    EXPECT_GE(reply->avatarNumber, 1);
    EXPECT_LE(reply->avatarNumber, 12);
    EXPECT_EQ(reply->rewardLikeOffered, 1);
    EXPECT_EQ(reply->rewardLikeCoin, 500);
    EXPECT_EQ(reply->rewardShareOffered, 1);
    EXPECT_EQ(reply->rewardVideoOffered, 3);
    EXPECT_EQ(reply->rewardVideoCoin, 200);
    EXPECT_EQ(reply->practiceFee, 200);
    EXPECT_EQ(reply->adId1, "ad-unit-banner");
    EXPECT_EQ(reply->adId2, "ad-unit-interstitial");
    EXPECT_EQ(reply->adId3, "ad-unit-video");
    // Zero says that no unfinished game waits for this player; the next test covers the other
    // case.
    EXPECT_EQ(reply->gameId, 0);

    // Without a social network to confirm it, a social login that only claims an id is refused
    // (the confirmed path runs against the real sandbox in tests/integration).
    auto social = open();
    request(social, packed<msocket::LoginRequest>(std::string("fb-123"), std::string("Ann \"A\""), std::string("phone"), 1, 1));
    auto socialReply = social->reply<msocket::LoginResponse>(server::code::LOGIN);
    EXPECT_FALSE(socialReply->success);

    // Tests that need named players may take social logins at their word.
    config.uncheckedSocialLogins = true;
    // The service is rebuilt after the switch is set, so the new value holds from its construction
    // on. The login below therefore uses a connection opened afterwards.
    game = std::make_unique<server::GameService>(config, storage, *bank, clock, 1);
    auto unchecked = open();
    request(unchecked, packed<msocket::LoginRequest>(std::string("fb-123"), std::string("Ann \"A\""), std::string("phone"), 1, 1));
    auto uncheckedReply = unchecked->reply<msocket::LoginResponse>(server::code::LOGIN);
    EXPECT_TRUE(uncheckedReply->success);
    // The quotes have to survive packing, storing and the reply unchanged, and the social id
    // doubles as the avatar.
    EXPECT_EQ(uncheckedReply->name, "Ann \"A\"");
    EXPECT_EQ(uncheckedReply->avatar, "fb-123");
}

TEST_F(AccountTest, ALoginNamesTheUnfinishedGame) {
    long gameId = 0;
    auto [a, b] = startedDuel(gameId);
    // Losing the connection does not end the duel at once, so the next login from the same device
    // can still be told its id.
    game->onClose(a.session);
    auto again = open("10.0.0.1");
    request(again, packed<msocket::LoginRequest>(std::string("device-a"), std::string(), std::string("phone"), 1, 2));
    EXPECT_EQ(again->reply<msocket::LoginResponse>(server::code::LOGIN)->gameId, gameId);
}

TEST_F(AccountTest, RequestsNeedALoginAndASecondLoginInvalidatesTheFirst) {
    auto s = open();
    request(s, packed<msocket::PingRequest>());
    EXPECT_EQ(s->take(1).size(), 1u);  // the keep-alive needs no login
    request(s, packed<msocket::UserInfoRequest>(1L));
    // A refused request gets one session-invalid reply in place of its normal answer, not in
    // addition to it. The connection stays usable, as the login that follows on it shows.
    EXPECT_EQ(s->take(SESSION_INVALID).size(), 1u);
    EXPECT_TRUE(s->take(server::code::USER_INFO).empty());

    long id = login(s, "device-1");
    auto second = open("10.0.0.8");
    // The device id identifies the account, so the second connection gets the same player and
    // takes over from the first.
    EXPECT_EQ(login(second, "device-1"), id);
    request(s, packed<msocket::UserInfoRequest>(id));
    EXPECT_EQ(s->take(SESSION_INVALID).size(), 1u);
    request(second, packed<msocket::UserInfoRequest>(id));
    auto info = second->reply<msocket::UserInfoResponse>(server::code::USER_INFO);
    EXPECT_EQ(info->userId, id);
    EXPECT_EQ(info->coin, 5000);
    // The invalidated connection closing does not take the new session with it.
    game->onClose(s);
    // Closing must compare the connection as well as the player: removing the player by id alone
    // would drop the second login and leave 0 online.
    EXPECT_EQ(game->playersOnline(), 1u);
}

TEST_F(AccountTest, AvatarStatisticsAndRanking) {
    auto s = open();
    long id = login(s, "device-1");
    request(s, packed<msocket::ChangeAvatarRequest>(7));
    EXPECT_TRUE(s->reply<msocket::ChangeAvatarResponse>(server::code::CHANGE_AVATAR)->success);
    // The values lie just outside the range 1 to 12, plus a negative one. The stored avatar is
    // read after the loop to show that none of them replaced the 7.
    for (int bad : {0, 13, -1}) {
        request(s, packed<msocket::ChangeAvatarRequest>(bad));
        EXPECT_FALSE(s->reply<msocket::ChangeAvatarResponse>(server::code::CHANGE_AVATAR)->success) << bad;
    }
    EXPECT_EQ(storage.player(id)->avatar, "7");

    request(s, packed<msocket::StatisticRequest>(id));
    auto stats = s->reply<msocket::StatisticResponse>(server::code::STATISTIC);
    ASSERT_EQ(stats->stats.size(), 3u);
    EXPECT_EQ(stats->stats[2].statKind, 3);

    for (int kind : {1, 3}) {
        request(s, packed<msocket::RankingRequest>(kind));
        auto ranking = s->reply<msocket::RankingResponse>(server::code::RANKING);
        EXPECT_TRUE(ranking->success);
        EXPECT_EQ(ranking->rankingKind, kind);
        // Rank 0 stands for "not ranked": no duel has finished yet, so the lists are empty
        // although the request succeeds.
        EXPECT_EQ(ranking->myRank, 0);
        EXPECT_TRUE(ranking->ranks.empty());
    }
    // Kind 2 lies between two accepted kinds, so a plain range check from 1 to 3 would let it
    // through.
    request(s, packed<msocket::RankingRequest>(2));
    EXPECT_FALSE(s->reply<msocket::RankingResponse>(server::code::RANKING)->success);
}

TEST_F(AccountTest, RankingAndStatisticsFollowFinishedDuels) {
    long gameId = 0;
    auto [a, b] = startedDuel(gameId);
    auto q1 = a.session->reply<msocket::QuestionResponse>(server::code::QUESTION);
    read();
    request(a.session, packed<msocket::AnswerRequest>(gameId, rightPosition(*q1), 1));
    // Only a has answered, and 30 s cover what is left of three questions of 10 s, so the duel
    // ends here with a as the winner.
    clock.advance(30000);
    request(b.session, packed<msocket::RankingRequest>(1));
    auto today = b.session->reply<msocket::RankingResponse>(server::code::RANKING);
    ASSERT_EQ(today->ranks.size(), 2u);
    EXPECT_EQ(today->ranks[0].userId, a.id);
    // The score is the 1000 coins won, not the answer points of the duel. The loser is listed as
    // well, which puts b at rank 2.
    EXPECT_EQ(today->ranks[0].score, 1000);
    EXPECT_EQ(today->myRank, 2);
    request(b.session, packed<msocket::StatisticRequest>(a.id));
    auto stats = b.session->reply<msocket::StatisticResponse>(server::code::STATISTIC);
    EXPECT_EQ(stats->stats[2].wins, 1);
    EXPECT_EQ(stats->stats[2].losses, 0);
}

TEST_F(AccountTest, OfferedRewardsAreGrantedOnceAtTheServersAmount) {
    auto s = open();
    long id = login(s, "device-1");
    struct Case {
        int kind;
        long claimed;
        long granted;
    } offers[] = {{2, 999999, 500}, {3, 1, 300}, {4, 0, 200}};
    // The claimed amount must not influence the grant: 999999 yields 500, while 1 yields 300 and 0
    // yields 200.
    for (const Case& c : offers) {
        request(s, packed<msocket::FreeChargeRequest>(c.kind, c.claimed));
        auto reply = s->reply<msocket::FreeChargeResponse>(FREE_CHARGE);
        EXPECT_TRUE(reply->success) << c.kind;
        EXPECT_EQ(reply->grantedCoin, c.granted) << c.kind;
    }
    // Like and share are offered once a day, the video three times.
    for (int kind : {2, 3}) {
        request(s, packed<msocket::FreeChargeRequest>(kind, 500L));
        EXPECT_FALSE(s->reply<msocket::FreeChargeResponse>(FREE_CHARGE)->success) << kind;
    }
    // One video was already used in the table above, so of these three requests the first two
    // succeed and the third exceeds the daily three. The replies are left to collect and are then
    // read in sending order.
    for (int i = 0; i < 3; ++i) request(s, packed<msocket::FreeChargeRequest>(4, 200L));
    std::vector<std::string> videos = s->take(FREE_CHARGE);
    ASSERT_EQ(videos.size(), 3u);
    EXPECT_TRUE(asClient<msocket::FreeChargeResponse>(videos[1])->success);
    EXPECT_FALSE(asClient<msocket::FreeChargeResponse>(videos[2])->success);
    // 500 for the like, 300 for the share and three videos at 200 bring 5000 to 6400; the refused
    // repeats add nothing.
    EXPECT_EQ(coins(id), 5000 + 500 + 300 + 200 * 3);

    // A fresh login must report the used-up offers, so the counts have to be kept with the player
    // and not with the connection.
    auto again = open();
    request(again, packed<msocket::LoginRequest>(std::string("device-1"), std::string(), std::string("phone"), 1, 2));
    // From here on this variable hides the fixture's login() helper within the test.
    auto login = again->reply<msocket::LoginResponse>(server::code::LOGIN);
    EXPECT_EQ(login->rewardLikeOffered, 0);
    EXPECT_EQ(login->rewardVideoOffered, 0);
    expectLedgerWhole(id);
}

TEST_F(AccountTest, ChargesWithoutProofGrantNothingUnlessSandboxed) {
    auto s = open();
    long id = login(s, "device-1");
    request(s, packed<msocket::FreeChargeRequest>(1, 1700000000L));
    EXPECT_FALSE(s->reply<msocket::FreeChargeResponse>(FREE_CHARGE)->success);
    request(s, packed<msocket::IAPChargeRequest>(2));
    EXPECT_FALSE(s->reply<msocket::IAPChargeResponse>(server::code::IAP_CHARGE)->success);
    // Kind 9 is not a known reward and is refused like a charge without proof.
    request(s, packed<msocket::FreeChargeRequest>(9, 100L));
    EXPECT_FALSE(s->reply<msocket::FreeChargeResponse>(FREE_CHARGE)->success);
    EXPECT_EQ(coins(id), 5000);

    config.sandboxCharges = true;
    game = std::make_unique<server::GameService>(config, storage, *bank, clock, 1);
    auto sandbox = open();
    login(sandbox, "device-1");
    request(sandbox, packed<msocket::FreeChargeRequest>(1, 1700000000L));
    // The sandbox switch opens this kind of charge and adds 10000 to the untouched 5000. The
    // refused purchase after it leaves the total at 15000.
    EXPECT_EQ(sandbox->reply<msocket::FreeChargeResponse>(FREE_CHARGE)->grantedCoin, 10000);
    // A store purchase always needs its receipt (PurchaseTest).
    request(sandbox, packed<msocket::IAPChargeRequest>(2));
    EXPECT_FALSE(sandbox->reply<msocket::IAPChargeResponse>(server::code::IAP_CHARGE)->success);
    EXPECT_EQ(coins(id), 15000);
}

TEST_F(AccountTest, PracticeFeeAndInvitedFriends) {
    auto s = open();
    long id = login(s, "device-1");
    request(s, packed<msocket::FreeChargeRequest>(5, 0L));
    auto fee = s->reply<msocket::FreeChargeResponse>(FREE_CHARGE);
    EXPECT_TRUE(fee->success);
    // The fee travels as a negative grant, so the client can add the number to its balance: 5000 -
    // 200 = 4800.
    EXPECT_EQ(fee->grantedCoin, -200);
    EXPECT_EQ(coins(id), 4800);

    // Invitation rewards need invitations the social network confirms; a device account's
    // names earn nothing, and a damaged list is refused.
    request(s, invited({"Ann", "Bo"}));
    EXPECT_FALSE(s->reply<msocket::FreeChargeResponse>(FREE_CHARGE)->success);
    request(s, "200001\x04" "6\x01" "not*base64");
    EXPECT_FALSE(s->reply<msocket::FreeChargeResponse>(FREE_CHARGE)->success);
    EXPECT_EQ(coins(id), 4800);

    // Emptying the account through storage leaves less than the fee of 200. The request must then
    // fail as a whole, without a partial charge or a negative balance.
    storage.changeCoins(id, -4800, "test", 0);
    request(s, packed<msocket::FreeChargeRequest>(5, 0L));
    EXPECT_FALSE(s->reply<msocket::FreeChargeResponse>(FREE_CHARGE)->success);
    EXPECT_EQ(coins(id), 0);
    expectLedgerWhole(id);
}

TEST_F(AccountTest, MalformedRequestsAreAnsweredAndChangeNothing) {
    auto s = open();
    long id = login(s, "device-1");
    // The table mixes broken numbers, missing fields, an overflowing id, an unknown code and text
    // without any code. Where a code can be read, the failure is answered under that same code,
    // even for the unknown 777777; without one there is nothing to answer under.
    struct Case {
        std::string text;
        int replyCode;  // 0: only a log line
    } cases[] = {
        {"200001\x04" "2x\x01" "500", FREE_CHARGE},
        {"200001\x04" "\x01" "500", FREE_CHARGE},
        {"200001", FREE_CHARGE},
        {"62\x04" "1\x01" "one\x01" "1", server::code::ANSWER},
        {"1123\x04" " 7", server::code::CHANGE_AVATAR},
        {"300005\x04" "99999999999999", server::code::USER_INFO},
        {"777777\x04" "1", 777777},
        {"abc", 0},
        {"", 0},
        {"\x04\x04\x04", 0},
        {"100001\x04" "3\x01" "x", server::code::LOGIN},
        {"100001\x04" "1\x01" "dev", server::code::LOGIN},
    };
    for (const Case& c : cases) {
        // Earlier replies are dropped so that the count below belongs to this request alone.
        s->sent.clear();
        request(s, c.text);
        if (c.replyCode == 0) {
            EXPECT_TRUE(s->sent.empty()) << c.text;
        } else {
            // The assertion stops the test before sent[0] is read from an empty list.
            ASSERT_EQ(s->sent.size(), 1u) << c.text;
            EXPECT_EQ(codeOf(s->sent[0]), c.replyCode) << c.text;
            // The first block of a reply is split again at \x01; its second field is the success
            // flag, so "0" means refused.
            EXPECT_EQ(msocket::split(msocket::split(s->sent[0], '\x04')[0], '\x01')[1], "0") << c.text;
        }
    }
    EXPECT_EQ(coins(id), 5000);
    expectLedgerWhole(id);
    request(s, packed<msocket::GetMissionRequest>());
    EXPECT_EQ(s->take(server::code::GET_MISSION).size(), 1u);  // the session is still fine
}

TEST_F(AccountTest, EachLoginRenewsTheResumptionSecretAndOnlyTheLatestResumes) {
    auto first = open();
    long id = login(first, "device-1");
    // The copy has to be taken now, because the next login stores a new secret under the same
    // player id.
    std::string firstSecret = secrets[id];
    game->onClose(first);
    auto second = open();
    login(second, "device-1");
    std::string secondSecret = secrets[id];
    EXPECT_EQ(secondSecret.size(), 32u);
    // The secret is 32 lowercase hex digits, so it cannot contain one of the separator bytes of
    // the protocol.
    EXPECT_EQ(secondSecret.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(firstSecret, secondSecret);
    game->onClose(second);

    auto stale = open();
    // This request is built by hand because it needs the outdated secret. It must fail although
    // the player exists and the secret was valid before the second login.
    request(stale, packed<msocket::ReconnectionRequest>(2, id, 0, firstSecret));
    EXPECT_EQ(stale->take(server::code::SESSION_INVALID).size(), 1u);
    auto current = open();
    reconnect(current, id, 0);
    auto resumed = current->reply<msocket::ReconnectionResponse>(server::code::RECONNECTION);
    EXPECT_TRUE(resumed->success);
    // With no duel to return to, the session resumes with kind -1.
    EXPECT_EQ(resumed->reconnectKind, -1);

    // After a logout the secret resumes nothing.
    request(current, packed<msocket::LogoutRequest>());
    auto later = open();
    reconnect(later, id, 0);
    EXPECT_EQ(later->take(server::code::SESSION_INVALID).size(), 1u);
}
