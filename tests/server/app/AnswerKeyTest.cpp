// The question file that the content service hands out for practice is not the answer key of
// duels and missions; answers faster than reading are refused; the day's mission is capped.
#include <httplib.h>

#include <set>
#include <thread>

#include "AppFixture.h"
#include "msocket/requests/AnswerRequest.h"
#include "msocket/requests/CancelGameRequest.h"
#include "msocket/requests/FindingRequest.h"
#include "msocket/requests/GetMissionRequest.h"
#include "msocket/requests/NewMissionRequest.h"
#include "msocket/requests/StartGameRequest.h"
#include "msocket/responses/QuestionResponse.h"
#include "server/content/QuestionBank.h"

using namespace servertest;

class AnswerKey : public AppFixture {};

TEST_F(AnswerKey, DuelsAndMissionsAskOnlyThePrivateBankAndRefuseInstantAnswers) {
    startServer({"--min-answer-ms", "300", "--question-lead-ms", "0", "--result-display-ms", "0", "--duel-questions", "3"});
    httplib::Client http("127.0.0.1", server->httpPort());
    auto served = http.Get("/tesvo/question/get/02");
    ASSERT_TRUE(served);
    ASSERT_EQ(served->status, 200);
    std::set<std::string> practice;
    for (const server::Question& q : server::QuestionBank::parseQuestionFile(served->body)) practice.insert(q.content);
    ASSERT_EQ(practice.size(), 20u);

    std::multiset<std::string> asked;  // a duel may draw the mission's question again
    auto player = connect();
    login(*player, "key-reader");
    // A mission: its first question, and an answer sent the moment it arrived.
    player->send(packed<msocket::GetMissionRequest>());
    auto offer = player->waitFor(300001, 5s);
    ASSERT_TRUE(offer && offer->success());
    player->send(packed<msocket::NewMissionRequest>(msocket::toInt(offer->fields()[0])));
    auto created = player->waitFor(300002, 5s);
    ASSERT_TRUE(created && created->success());
    long missionId = msocket::toLong(created->fields()[0]);
    player->send(packed<msocket::StartGameRequest>(missionId));
    auto first = player->waitFor(60, 5s);
    ASSERT_TRUE(first);
    auto question = asClient<msocket::QuestionResponse>(first->text);
    asked.insert(question->content);
    player->send(packed<msocket::AnswerRequest>(missionId, 1, question->questionNumber));
    auto refused = player->waitFor(60, 5s);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success()) << "an instant answer was judged";
    player->send(packed<msocket::CancelGameRequest>(missionId));
    ASSERT_TRUE(player->waitFor(1103, 5s));
    // One mission a day by default: the offer is gone, and so is a second start.
    player->send(packed<msocket::GetMissionRequest>());
    auto again = player->waitFor(300001, 5s);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->success());

    // A duel: three questions, none of them from the served file, answered after reading them.
    auto rival = connect();
    login(*rival, "key-rival");
    for (auto* client : {player.get(), rival.get()}) client->send(packed<msocket::FindingRequest>());
    auto found = player->waitFor(300003, 5s);
    ASSERT_TRUE(found && found->success());
    long duelId = msocket::toLong(found->fields()[0]);
    for (auto* client : {player.get(), rival.get()}) client->send(packed<msocket::StartGameRequest>(duelId));
    for (int number = 1; number <= 3; ++number) {
        auto next = player->waitFor(60, 5s);
        ASSERT_TRUE(next && rival->waitFor(60, 5s)) << number;
        asked.insert(asClient<msocket::QuestionResponse>(next->text)->content);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (auto* client : {player.get(), rival.get()})
            client->send(packed<msocket::AnswerRequest>(duelId, 1, number));
    }
    ASSERT_TRUE(player->waitFor(1114, 5s));
    ASSERT_EQ(asked.size(), 4u);
    for (const std::string& content : asked) {
        EXPECT_EQ(practice.count(content), 0u) << content << " is in the served practice file";
        EXPECT_EQ(content.rfind("Question ", 0), 0u) << content;
    }
}

TEST_F(AnswerKey, TheServerRefusesToJudgeFromTheServedTree) {
    // The private bank inside the served folder, or the served folder itself, stops the start.
    for (const std::string& inside : {contentDir, contentDir + "/question/..", contentDir + "/match"}) {
        ServerProcess refused(QV_SERVER_BINARY,
                              {"--data-dir", (root / "data").string(), "--content-dir", contentDir, "--match-dir", inside},
                              (root / ("refused.log")).string());
        EXPECT_FALSE(refused.start()) << inside;
        EXPECT_EQ(refused.stop(SIGKILL), 2) << inside;
        EXPECT_NE(refused.log().find("lies inside the served content-dir"), std::string::npos) << refused.log();
    }
}
