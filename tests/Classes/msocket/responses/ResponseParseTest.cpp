// Every response parsed from message bodies: full, short, failed and malformed ones.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "msocket/responses/AnswerInvitingResponse.h"
#include "msocket/responses/AnswerResponse.h"
#include "msocket/responses/CancelResponse.h"
#include "msocket/responses/ChangeAvatarResponse.h"
#include "msocket/responses/ChatResponse.h"
#include "msocket/responses/FindingResponse.h"
#include "msocket/responses/FreeChargeResponse.h"
#include "msocket/responses/GetMissionResponse.h"
#include "msocket/responses/IAPChargeResponse.h"
#include "msocket/responses/InviteResponse.h"
#include "msocket/responses/LoginResponse.h"
#include "msocket/responses/MissionEndResponse.h"
#include "msocket/responses/NewMissionResponse.h"
#include "msocket/responses/OnlineListResponse.h"
#include "msocket/responses/QuestionResponse.h"
#include "msocket/responses/RankingResponse.h"
#include "msocket/responses/ReadyResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "msocket/responses/SessionInvalidResponse.h"
#include "msocket/responses/StatisticResponse.h"
#include "msocket/responses/SyncTimeResponse.h"
#include "msocket/responses/UserInfoResponse.h"

namespace msocket {
namespace {

// Readable spelling of the body separators: '#' section 0x03, ';' record 0x02, ',' field 0x01.
std::string body(std::string text) {
    // The text is a by-value copy, so it is rewritten in place, one character for one. "1,A;2,B"
    // keeps its length, with 0x01 after each id and 0x02 between the records. No escape exists, so
    // a name or chat text in these tests cannot itself contain '#', ';' or ','.
    for (char& c : text) {
        if (c == '#') {
            c = '\x03';
        } else if (c == ';') {
            c = '\x02';
        } else if (c == ',') {
            c = '\x01';
        }
    }
    return text;
}

// Parses through a prototype, as the receiving thread does, and checks the new object.
template <typename T>
void expectParsed(bool success, const std::string& readable, const std::function<void(const T&)>& check) {
    // The prototype lives on the stack and is not reference counted here; only the object that
    // parse() returns is released.
    T prototype;
    IResponse* parsed = prototype.parse(success, body(readable));
    // An ASSERT in this helper returns from the helper only, so the calling test goes on with its
    // next body. This one also guards the release below, which must not reach the stack object.
    ASSERT_NE(parsed, &prototype);
    // parse() returns the base type. The cast proves that the prototype made an object of its own
    // class and lets the check read that class's fields.
    auto* typed = dynamic_cast<T*>(parsed);
    ASSERT_NE(typed, nullptr);
    // The caller receives the sole reference, so the single release at the end frees the object.
    EXPECT_EQ(typed->getReferenceCount(), 1u);
    // The check gets a reference that is valid only during this call; it must not store it,
    // because the release follows directly.
    check(*typed);
    parsed->release();
}

// Four texts, as many as a real question has answers, so code that walks the answers finds the
// same count after a short question.
const std::vector<std::string> parseErrorAnswers{"response or parse error 1", "response or parse error 2",
                                                 "response or parse error 3", "response or parse error 4"};

TEST(LoginResponseParse, FullBodyWithTwentyFields) {
    // The numbers in names such as extraNumber5 and extraNumber18 are positions in the body
    // counted from 1: field 5 is 9 and field 18 is 4. Inserting a field in the middle would shift
    // every position behind it.
    expectParsed<LoginResponse>(true, "1001,Ann,5000,7,9,11,3,1,100,0,200,1,300,50,ad1,ad2,88,4,5,ad3",
                                [](const LoginResponse& r) {
        EXPECT_EQ(r.userId, 1001);
        EXPECT_EQ(r.name, "Ann");
        EXPECT_EQ(r.coin, 5000);
        EXPECT_EQ(r.level, 7);
        EXPECT_EQ(r.extraNumber5, 9);
        // Field 6 is kept twice, as a number and as text. "11" gives 11 and "11", while an avatar
        // that starts with letters keeps its text and gets the number 0, as the short body in the
        // next test shows.
        EXPECT_EQ(r.avatarNumber, 11);
        EXPECT_EQ(r.avatar, "11");
        EXPECT_EQ(r.extraNumber7, 3);
        EXPECT_EQ(r.rewardLikeOffered, 1);
        EXPECT_EQ(r.rewardLikeCoin, 100);
        EXPECT_EQ(r.rewardShareOffered, 0);
        EXPECT_EQ(r.rewardShareCoin, 200);
        EXPECT_EQ(r.rewardVideoOffered, 1);
        EXPECT_EQ(r.rewardVideoCoin, 300);
        EXPECT_EQ(r.practiceFee, 50);
        EXPECT_EQ(r.adId1, "ad1");
        EXPECT_EQ(r.adId2, "ad2");
        EXPECT_EQ(r.gameId, 88);
        EXPECT_EQ(r.extraNumber18, 4);
        EXPECT_EQ(r.extraNumber19, 5);
        EXPECT_EQ(r.adId3, "ad3");
        // On success the message stays empty; the login response fills it with the body only when
        // the status says failure.
        EXPECT_TRUE(r.message.empty());
    });
}

TEST(LoginResponseParse, ShortBodiesKeepTheirDefaults) {
    // Seven fields: the profile only.
    expectParsed<LoginResponse>(true, "1001,Ann,5000,7,9,fb123456,3", [](const LoginResponse& r) {
        EXPECT_EQ(r.userId, 1001);
        EXPECT_EQ(r.avatar, "fb123456");
        EXPECT_EQ(r.avatarNumber, 0);
        // From here on the fields lie past the seventh, so they show the defaults: 0 for numbers
        // and an empty string for the ad ids.
        EXPECT_EQ(r.rewardLikeCoin, 0);
        EXPECT_EQ(r.practiceFee, 0);
        EXPECT_EQ(r.gameId, 0);
        EXPECT_EQ(r.adId2, "");
        EXPECT_EQ(r.adId3, "");
    });
    // Nineteen fields: field 19 is read and the third ad id copies the second.
    expectParsed<LoginResponse>(true, "1,A,2,3,4,5,6,7,8,9,10,11,12,13,x,y,17,18,19", [](const LoginResponse& r) {
        // From field 17 on, the value in this body equals its position, so a shifted read shows up
        // as a wrong number.
        EXPECT_EQ(r.gameId, 17);
        EXPECT_EQ(r.extraNumber18, 18);
        EXPECT_EQ(r.extraNumber19, 19);
        // Field 20 is absent, so the value comes from field 16, which is "y". Field 15 holds "x",
        // which tells the two possible sources apart.
        EXPECT_EQ(r.adId3, "y");
    });
    // Eighteen fields: no field 19.
    expectParsed<LoginResponse>(true, "1,A,2,3,4,5,6,7,8,9,10,11,12,13,x,y,17,18",
                                [](const LoginResponse& r) { EXPECT_EQ(r.extraNumber19, 0); });
}

TEST(ResponseParse, FailedRepliesKeepTheBodyOnlyWhereTheClassStoresIt) {
    // The text has no separator on purpose: the purchase response splits a failed body into reason
    // and order, and without a separator the reason is the whole text.
    const std::string failure = "session expired";
    // Taking the base class lets one lambda serve all the classes through the virtual parse().
    // typeid on the reference yields the dynamic type, so a failed expectation names the concrete
    // class rather than IResponse.
    auto keeps = [&](IResponse& prototype) {
        IResponse* r = prototype.parse(false, failure);
        EXPECT_EQ(r->message, failure) << typeid(prototype).name();
        r->release();
    };
    auto drops = [&](IResponse& prototype) {
        IResponse* r = prototype.parse(false, failure);
        EXPECT_EQ(r->message, "") << typeid(prototype).name();
        r->release();
    };
    // The vectors below hold raw pointers to these locals, which outlive the loops and are not
    // released. A new response class is covered only when it is added by hand to this group or to
    // the one that drops the body.
    ReconnectionResponse reconnection; QuestionResponse question; AnswerResponse answer; ReadyResponse ready;
    LoginResponse login; FreeChargeResponse freeCharge; GetMissionResponse getMission; NewMissionResponse newMission;
    UserInfoResponse userInfo; RankingResponse ranking; IAPChargeResponse iap; FindingResponse finding;
    for (IResponse* p : std::vector<IResponse*>{&reconnection, &question, &answer, &ready, &login, &freeCharge,
                                                &getMission, &newMission, &userInfo, &ranking, &iap, &finding}) {
        keeps(*p);
    }
    InviteResponse invite; AnswerInvitingResponse answerInviting; CancelResponse cancel; MissionEndResponse end;
    ChangeAvatarResponse avatar; OnlineListResponse online; ChatResponse chat; SessionInvalidResponse invalid;
    StatisticResponse statistic; SyncTimeResponse sync;
    for (IResponse* p : std::vector<IResponse*>{&invite, &answerInviting, &cancel, &end, &avatar, &online, &chat,
                                                &invalid, &statistic, &sync}) {
        drops(*p);
    }
}

TEST(ResponseParse, FailedRepliesFillNoFields) {
    // The body is well formed and would fill the fields on success, so the zeros show that the
    // status alone decides. The message keeps the raw separators, hence the comparison with the
    // converted text.
    expectParsed<LoginResponse>(false, "1001,Ann,5000", [](const LoginResponse& r) {
        EXPECT_EQ(r.userId, 0);
        EXPECT_EQ(r.name, "");
        EXPECT_EQ(r.message, body("1001,Ann,5000"));
    });
    expectParsed<FindingResponse>(false, "5,1000,10#1,A,1,2,3;2,B,4,5,6", [](const FindingResponse& r) {
        EXPECT_EQ(r.gameId, 0);
        EXPECT_EQ(r.playerA.userId, 0);
        // The server's reason, which matchmaking shows.
        EXPECT_EQ(r.message, body("5,1000,10#1,A,1,2,3;2,B,4,5,6"));
    });
    // Nine fields are enough for a successful parse, so it is the status that stops the reading.
    // The defaults here are -1 and not 0 as in the login and finding responses.
    expectParsed<ReconnectionResponse>(false, "2,5,1,Q,a,b,c,d,9000", [](const ReconnectionResponse& r) {
        EXPECT_EQ(r.reconnectKind, -1);
        EXPECT_EQ(r.gameId, -1);
    });
}

TEST(SingleFieldResponsesParse, ReadTheWholeBodyAsTheirNumber) {
    expectParsed<FreeChargeResponse>(true, "250", [](const FreeChargeResponse& r) { EXPECT_EQ(r.grantedCoin, 250); });
    // The blank is skipped, the sign is read and the number ends at the first letter, which gives
    // -40. The empty body further down gives 0 and is no error.
    expectParsed<FreeChargeResponse>(true, " -40abc", [](const FreeChargeResponse& r) { EXPECT_EQ(r.grantedCoin, -40); });
    expectParsed<NewMissionResponse>(true, "991", [](const NewMissionResponse& r) { EXPECT_EQ(r.gameId, 991); });
    expectParsed<IAPChargeResponse>(true, "", [](const IAPChargeResponse& r) { EXPECT_EQ(r.grantedCoin, 0); });
}

TEST(SmallResponsesParse, PurchaseRepliesNameTheirStoreOrder) {
    // The store order is an optional second field; a body with the amount alone leaves it empty.
    expectParsed<IAPChargeResponse>(true, "30000", [](const IAPChargeResponse& r) {
        EXPECT_EQ(r.grantedCoin, 30000);
        EXPECT_EQ(r.order, "");
    });
    expectParsed<IAPChargeResponse>(true, "30000,a1b2", [](const IAPChargeResponse& r) {
        EXPECT_EQ(r.grantedCoin, 30000);
        EXPECT_EQ(r.order, "a1b2");
    });
    // A failed purchase still names its order. The body is split first, so the message holds only
    // the reason, unlike the finding response, whose message is the whole body.
    expectParsed<IAPChargeResponse>(false, "receipt already used,a1b2", [](const IAPChargeResponse& r) {
        EXPECT_EQ(r.message, "receipt already used");
        EXPECT_EQ(r.order, "a1b2");
    });
}

TEST(SmallResponsesParse, FieldsAndMalformedNumbers) {
    // Fields 2 and 3 are texts, so the numbers resume at field 4 in the order reward, fee, target,
    // time limit.
    expectParsed<GetMissionResponse>(true, "31,title,text,500,100,8,90", [](const GetMissionResponse& r) {
        EXPECT_EQ(r.missionId, 31);
        EXPECT_EQ(r.rewardCoin, 500);
        EXPECT_EQ(r.feeCoin, 100);
        EXPECT_EQ(r.target, 8);
        EXPECT_EQ(r.timeLimit, 90);
    });
    expectParsed<UserInfoResponse>(true, "1001,7200,9#ignored,section", [](const UserInfoResponse& r) {
        EXPECT_EQ(r.userId, 1001);
        EXPECT_EQ(r.coin, 7200);
        EXPECT_EQ(r.level, 9);
    });
    // Leading blanks, trailing letters and empty fields read as C atoi/atol would.
    expectParsed<AnswerResponse>(true, "  12x,1,", [](const AnswerResponse& r) {
        // "12x" stops at the letter and gives 12, and the empty field after the last separator
        // gives 0 points.
        EXPECT_EQ(r.userId, 12);
        EXPECT_TRUE(r.right);
        EXPECT_EQ(r.points, 0);
    });
    // The flag is not a test for nonzero: 1 means right, while 2 does not.
    expectParsed<AnswerResponse>(true, "12,2,30", [](const AnswerResponse& r) { EXPECT_FALSE(r.right); });
    expectParsed<ChatResponse>(true, "1002,good luck", [](const ChatResponse& r) {
        EXPECT_EQ(r.userId, 1002);
        EXPECT_EQ(r.text, "good luck");
    });
    expectParsed<ReadyResponse>(true, "1002,1", [](const ReadyResponse& r) {
        EXPECT_EQ(r.userId, 1002);
        EXPECT_TRUE(r.ready);
    });
    // A missing flag field reads as not ready.
    expectParsed<ReadyResponse>(true, "1002", [](const ReadyResponse& r) { EXPECT_FALSE(r.ready); });
    // The second field is in milliseconds and is cut to whole seconds: 9999 / 1000 gives 9, not
    // 10. Negative values are cut toward zero as well, so -1500 gives -1 and not -2.
    expectParsed<SyncTimeResponse>(true, "5,9999,1", [](const SyncTimeResponse& r) { EXPECT_EQ(r.remainingSeconds, 9); });
    expectParsed<SyncTimeResponse>(true, "5,-1500", [](const SyncTimeResponse& r) { EXPECT_EQ(r.remainingSeconds, -1); });
}

TEST(InviteResponseParse, ReadsTheInviterAndLogsTheBody) {
    std::vector<std::string> lines;
    // The sink is global and captures a local vector by reference, so it has to be reset before
    // the vector goes out of scope. A failed ASSERT inside expectParsed does not skip that reset,
    // since it leaves only the helper.
    engine::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    expectParsed<InviteResponse>(true, "1003,Bo", [](const InviteResponse& r) {
        EXPECT_EQ(r.userId, 1003);
        EXPECT_EQ(r.name, "Bo");
    });
    engine::setLogSink({});
    // This has to be an ASSERT, because the next line indexes the vector.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "content: " + body("1003,Bo"));
}

TEST(FindingResponseParse, GameAndBothPlayers) {
    // Section 1 describes the game and section 2 holds one record per player, in the order id,
    // name, avatar, level, coin. The avatar stays text even when it looks like a number.
    expectParsed<FindingResponse>(true, "55,1000,10#1001,Ann,3,7,5000;1002,Bo,fb9,4,800", [](const FindingResponse& r) {
        EXPECT_EQ(r.gameId, 55);
        EXPECT_EQ(r.stake, 1000);
        EXPECT_EQ(r.questionCount, 10);
        EXPECT_EQ(r.playerA.userId, 1001);
        EXPECT_EQ(r.playerA.name, "Ann");
        EXPECT_EQ(r.playerA.avatar, "3");
        EXPECT_EQ(r.playerA.level, 7);
        EXPECT_EQ(r.playerA.coin, 5000);
        EXPECT_EQ(r.playerB.userId, 1002);
        EXPECT_EQ(r.playerB.avatar, "fb9");
        EXPECT_EQ(r.playerB.coin, 800);
    });
    // Only one player record: the second stays at its defaults.
    expectParsed<FindingResponse>(true, "55,1000,10#1001,Ann", [](const FindingResponse& r) {
        // The record ends after the name, so its own missing fields fall back to the defaults too,
        // just like the missing second record.
        EXPECT_EQ(r.playerA.userId, 1001);
        EXPECT_EQ(r.playerA.level, 0);
        EXPECT_EQ(r.playerB.userId, 0);
    });
}

TEST(QuestionResponseParse, QuestionWithAndWithoutResults) {
    expectParsed<QuestionResponse>(true, "0#7,Q?,a,b,c,d", [](const QuestionResponse& r) {
        EXPECT_EQ(r.resultCount, 0);
        // An index of 0 would also be the first answer, so this value means something only when
        // resultCount is not 0.
        EXPECT_EQ(r.rightAnswer, 0);
        EXPECT_EQ(r.questionNumber, 7);
        EXPECT_EQ(r.content, "Q?");
        EXPECT_EQ(r.answers, (std::vector<std::string>{"a", "b", "c", "d"}));
    });
    expectParsed<QuestionResponse>(true, "2,3,1001,3,40,1002,1,20#8,Next?,a,b,c,d,extra", [](const QuestionResponse& r) {
        EXPECT_EQ(r.resultCount, 2);
        // Answers count from 1 in the body and from 0 in the object: 3 becomes 2 here, and player
        // A's choice 3 becomes 2 as well.
        EXPECT_EQ(r.rightAnswer, 2);
        EXPECT_EQ(r.userIdA, 1001);
        EXPECT_EQ(r.choiceA, 2);
        EXPECT_EQ(r.pointsA, 40);
        EXPECT_EQ(r.userIdB, 1002);
        // This 0 comes from a 1 in the body, the first answer. An absent player B also reads 0, so
        // the id or the result count has to tell the two cases apart.
        EXPECT_EQ(r.choiceB, 0);
        EXPECT_EQ(r.pointsB, 20);
        // The seventh field is dropped; the list holds four answers however long the section is.
        EXPECT_EQ(r.answers.size(), 4u);
    });
    // A result block of five fields leaves player B at 0.
    expectParsed<QuestionResponse>(true, "1,4,1001,2,10#9,Q,a,b,c,d", [](const QuestionResponse& r) {
        EXPECT_EQ(r.rightAnswer, 3);
        EXPECT_EQ(r.choiceA, 1);
        EXPECT_EQ(r.userIdB, 0);
        EXPECT_EQ(r.choiceB, 0);
        EXPECT_EQ(r.pointsB, 0);
    });
    // With resultCount 0 the rest of section 1 is not read.
    expectParsed<QuestionResponse>(true, "0,4,1001,2,10#9,Q,a,b,c,d",
                                   [](const QuestionResponse& r) { EXPECT_EQ(r.userIdA, 0); });
}

TEST(QuestionResponseParse, ShortQuestionGetsTheErrorAnswers) {
    expectParsed<QuestionResponse>(true, "0#7,Q?", [](const QuestionResponse& r) {
        // The number and the content are still taken from the short section; only the answers are
        // replaced, and all four together.
        EXPECT_EQ(r.questionNumber, 7);
        EXPECT_EQ(r.content, "Q?");
        EXPECT_EQ(r.answers, parseErrorAnswers);
    });
    expectParsed<QuestionResponse>(true, "0", [](const QuestionResponse& r) { EXPECT_EQ(r.answers, parseErrorAnswers); });
}

TEST(MissionEndResponseParse, MissionAndDuelEnds) {
    // Read even when the status said failure.
    expectParsed<MissionEndResponse>(false, "1,0,3,0,1", [](const MissionEndResponse& r) {
        // Kind 1 carries everything in section 1 and has no player records. The answer index is
        // again one less than in the body, 3 becoming 2.
        EXPECT_EQ(r.endKind, 1);
        EXPECT_EQ(r.rightAnswer, 2);
        EXPECT_TRUE(r.won);
        EXPECT_TRUE(r.players.empty());
    });
    expectParsed<MissionEndResponse>(true, "2,91,4#1001,150,30,0,80,2,1,0;1002,-150,10,0,60,3,0,1",
                                     [](const MissionEndResponse& r) {
        EXPECT_EQ(r.endKind, 2);
        EXPECT_EQ(r.gameId, 91);
        EXPECT_EQ(r.rightAnswer, 3);
        // An ASSERT, since the lines below index both players.
        ASSERT_EQ(r.players.size(), 2u);
        EXPECT_EQ(r.players[0]->userId, 1001);
        EXPECT_EQ(r.players[0]->coinChange, 150);
        EXPECT_EQ(r.players[0]->expGained, 30);
        EXPECT_EQ(r.players[0]->points, 80);
        // The choice is counted from 0 like the right answer: field 6 is 2 and becomes 1. Field 4
        // of the record is not checked here.
        EXPECT_EQ(r.players[0]->choice, 1);
        EXPECT_TRUE(r.players[0]->flagA);
        EXPECT_FALSE(r.players[0]->flagB);
        EXPECT_EQ(r.players[1]->coinChange, -150);
        EXPECT_FALSE(r.players[1]->flagA);
        EXPECT_TRUE(r.players[1]->flagB);
    });
    expectParsed<MissionEndResponse>(true, "2,0,4", [](const MissionEndResponse& r) { EXPECT_TRUE(r.players.empty()); });
}

TEST(ReconnectionResponseParse, DuelMissionAndShortBodies) {
    // Section 2 depends on the kind: two player records for kind 2, one mission record for kind 1.
    // The player record has its own order, with coin ahead of avatar and level, so it cannot be
    // read with the finding response's field positions.
    expectParsed<ReconnectionResponse>(true, "2,77,4,Q?,a,b,c,d,12345,10#1001,Ann,500,3,7,1,x,y,40;1002,Bo,600,fb,8,0,x,y,20",
                                       [](const ReconnectionResponse& r) {
        EXPECT_EQ(r.reconnectKind, 2);
        EXPECT_EQ(r.gameId, 77);
        EXPECT_EQ(r.questionNumber, 4);
        EXPECT_EQ(r.content, "Q?");
        EXPECT_EQ(r.answers, (std::vector<std::string>{"a", "b", "c", "d"}));
        // Field 9 is in milliseconds: 12345 is cut to 12 seconds.
        EXPECT_EQ(r.remainingSeconds, 12);
        EXPECT_EQ(r.questionCount, 10);
        EXPECT_EQ(r.playerA.userId, 1001);
        EXPECT_EQ(r.playerA.name, "Ann");
        EXPECT_EQ(r.playerA.coin, 500);
        EXPECT_EQ(r.playerA.avatar, "3");
        EXPECT_EQ(r.playerA.level, 7);
        EXPECT_TRUE(r.playerA.answered);
        EXPECT_EQ(r.playerA.points, 40);
        EXPECT_EQ(r.playerB.avatar, "fb");
        EXPECT_FALSE(r.playerB.answered);
        EXPECT_EQ(r.playerB.points, 20);
        // The count of correct answers belongs to kind 1, so a duel leaves it at -1.
        EXPECT_EQ(r.correctCount, -1);
    });
    expectParsed<ReconnectionResponse>(true, "1,78,2,Q,a,b,c,d,-1500#5,t,9,x,y,6,z,-1500", [](const ReconnectionResponse& r) {
        EXPECT_EQ(r.reconnectKind, 1);
        EXPECT_EQ(r.remainingSeconds, -1);
        EXPECT_EQ(r.questionCount, -1);  // field 10 absent
        // Taken from field 6 of the mission record; field 8 is the mission's remaining time in
        // milliseconds.
        EXPECT_EQ(r.correctCount, 6);
        EXPECT_EQ(r.missionRemainingSeconds, -1);
        // With kind 1 the second section is not read as players, otherwise its leading 5 would
        // appear here as an id.
        EXPECT_EQ(r.playerA.userId, -1);
    });
    // Eight fields in section 1: nothing is read.
    expectParsed<ReconnectionResponse>(true, "2,77,4,Q?,a,b,c,d#1001,Ann", [](const ReconnectionResponse& r) {
        // Nine fields are the minimum, as the duel body in the next case shows. Below that even
        // the fields that are present, such as the kind 2 and the game id 77, are ignored, and so
        // is section 2.
        EXPECT_EQ(r.reconnectKind, -1);
        EXPECT_EQ(r.gameId, -1);
        EXPECT_EQ(r.questionNumber, -1);
        EXPECT_TRUE(r.answers.empty());
        EXPECT_EQ(r.playerA.userId, -1);
        EXPECT_EQ(r.playerA.points, -1);
    });
    // A duel whose player section is missing keeps the players' defaults.
    expectParsed<ReconnectionResponse>(true, "2,77,4,Q?,a,b,c,d,3000", [](const ReconnectionResponse& r) {
        EXPECT_EQ(r.remainingSeconds, 3);
        EXPECT_EQ(r.playerA.userId, -1);
        EXPECT_EQ(r.playerB.level, -1);
    });
}

TEST(RankingResponseParse, OwnRowAndRanks) {
    expectParsed<RankingResponse>(true, "1,4,Ann,7,9000,33#1,1,Zed,20,99000,400;;2,2,Bo,15,50000,300",
                                  [](const RankingResponse& r) {
        EXPECT_EQ(r.rankingKind, 1);
        EXPECT_EQ(r.myRank, 4);
        EXPECT_EQ(r.myName, "Ann");
        EXPECT_EQ(r.myLevel, 7);
        EXPECT_EQ(r.myScore, 9000);
        EXPECT_EQ(r.myPlayCount, 33);
        ASSERT_EQ(r.ranks.size(), 2u);  // the empty record is skipped
        EXPECT_EQ(r.ranks[0].name, "Zed");
        EXPECT_EQ(r.ranks[0].score, 99000);
        // Zed and Bo end up at neighboring indexes, so an index counts the records that were kept
        // and not the positions in the body.
        EXPECT_EQ(r.ranks[1].userId, 2);
        EXPECT_EQ(r.ranks[1].playCount, 300);
    });
    // Without a second section the own row is still read and the list is simply empty.
    expectParsed<RankingResponse>(true, "3,4,Ann,7,9000,33", [](const RankingResponse& r) {
        EXPECT_EQ(r.rankingKind, 3);
        EXPECT_TRUE(r.ranks.empty());
    });
}

TEST(StatisticResponseParse, OneRowPerKind) {
    expectParsed<StatisticResponse>(true, "1001,Ann,5,6#1,10,5;2,3,1;3,0,0", [](const StatisticResponse& r) {
        EXPECT_EQ(r.userId, 1001);
        EXPECT_EQ(r.name, "Ann");
        // The size is asserted first because the rows are then reached by index; they keep the
        // order of the body.
        ASSERT_EQ(r.stats.size(), 3u);
        EXPECT_EQ(r.stats[0].statKind, 1);
        EXPECT_EQ(r.stats[0].wins, 10);
        EXPECT_EQ(r.stats[0].losses, 5);
        EXPECT_EQ(r.stats[2].statKind, 3);
    });
}

TEST(OnlineListResponseParse, PlayersAreReferenceCountedRecords) {
    // expectParsed is not used here, because it releases the response itself and this test needs
    // to do that at a chosen moment. This body has no leading section: the player records start at
    // once.
    OnlineListResponse prototype;
    auto* r = static_cast<OnlineListResponse*>(prototype.parse(true, body("1001,Ann,3;1002,Bo,fb9")));
    ASSERT_EQ(r->players.size(), 2u);
    EXPECT_EQ(r->players[0]->userId, 1001);
    EXPECT_EQ(r->players[0]->name, "Ann");
    EXPECT_EQ(r->players[1]->avatar, "fb9");
    // The record carries only id, name and avatar; the selected and invited marks are local state
    // that starts as false.
    EXPECT_FALSE(r->players[1]->selected);
    EXPECT_FALSE(r->players[1]->invited);
    // A receiver that takes a player over keeps it alive after the response is gone.
    OnlinePlayerData* kept = r->players[1];
    // The retain has to come before the response is released. The response gives up its own
    // reference then, and without this one the player would be freed and the pointer left
    // dangling.
    kept->retain();
    r->release();
    // Only the reference taken above remains, which shows that the response let go of its own
    // exactly once. The last release then frees the player.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(kept->name, "Bo");
    kept->release();
}

TEST(BodylessResponsesParse, IgnoreTheBody) {
    // The body is dropped whatever the status: the first case is a success, the second a failure
    // whose text is not kept as a message either.
    expectParsed<CancelResponse>(true, "anything", [](const CancelResponse& r) { EXPECT_TRUE(r.message.empty()); });
    expectParsed<SessionInvalidResponse>(false, "expired",
                                         [](const SessionInvalidResponse& r) { EXPECT_TRUE(r.message.empty()); });
}

}  // namespace
}  // namespace msocket
