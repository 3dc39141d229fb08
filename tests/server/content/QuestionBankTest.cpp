#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/base/Base64.h"
#include "server/QuestionFiles.h"
#include "server/content/QuestionBank.h"

using namespace server;

TEST(QuestionBank, ParsesRecordsAndSkipsBadOnes) {
    // The literals are split after \x01 because a hex escape swallows every hex digit that
    // follows, and the "a" of "arated" is one.
    std::string xml = "<db>"
                      "<i>" + engine::Base64::encode("q1|What?|3|A|B|C|D") + "</i>"
                      "<i>" + engine::Base64::encode("q2|Too short|3|A|B") + "</i>"
                      "<i>not base64 at all!</i>"
                      "<i>" + engine::Base64::encode("q3|Sep\x01" "arated\x04?|2|R\x02ight|B||D|extra") + "</i>"
                      "</db>";
    std::vector<Question> questions = QuestionBank::parseQuestionFile(xml);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].content, "What?");
    EXPECT_EQ(questions[0].answers, (std::vector<std::string>{"A", "B", "C", "D"}));
    // Separator bytes would split the fields of a reply: they never reach one.
    EXPECT_EQ(questions[1].content, "Separated?");
    // The empty third answer keeps its place, so later answers do not shift, and the seventh field
    // is dropped.
    EXPECT_EQ(questions[1].answers, (std::vector<std::string>{"Right", "B", "", "D"}));
}

TEST(QuestionBank, BadDocumentsGiveNoQuestions) {
    for (const char* xml : {"", "<unclosed>", "plain text", "<a></b>"})
        EXPECT_TRUE(QuestionBank::parseQuestionFile(xml).empty()) << xml;
}

TEST(QuestionBank, DrawsDistinctQuestionsAndFallsBackToAKnownLanguage) {
    std::filesystem::path dir = servertest::makeContentDir("qv-bank", 8);
    QuestionBank bank(dir.string());
    std::mt19937 random(5);
    std::vector<Question> drawn = bank.draw(2, 5, random);
    ASSERT_EQ(drawn.size(), 5u);
    std::set<std::string> ids;
    for (const Question& q : drawn) ids.insert(q.id);
    // The set merges equal ids, so five remaining ids prove that no question was drawn twice.
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(bank.draw(77, 3, random).size(), 3u);   // no file for 77: language 2 serves
    EXPECT_EQ(bank.draw(2, 20, random).size(), 20u);  // more than the bank holds: repeats
    // A missing directory must give a bank that draws nothing, even though more questions are
    // asked for than it holds.
    QuestionBank empty("/nonexistent");
    EXPECT_TRUE(empty.draw(2, 3, random).empty());
    std::filesystem::remove_all(dir);
}

TEST(QuestionBank, ReadsTheBuiltContentTreeWhenPresent) {
    // The content target builds the served tree next to the tests; every record there must parse.
    std::string built = std::string(QV_BUILT_CONTENT_DIR);
    if (!std::filesystem::exists(built + "/question/2.db")) GTEST_SKIP() << "content tree not built";
    QuestionBank bank(built);
    EXPECT_GT(bank.questionCount(1), 100u);
    EXPECT_GT(bank.questionCount(2), 100u);
}

// Records are the root's child elements alone, as the game reads them: text standing between
// them or a CDATA section is no question, and entities in a record are expanded before it is
// decoded.
TEST(QuestionBank, OnlyTheRootsChildElementsHoldRecords) {
    const std::string stray = engine::Base64::encode("s1|Stray?|5|A|B|C|D");
    std::string encoded = engine::Base64::encode("q1|Hi?|5|A|B|C|D");
    std::string withEntity = encoded;
    withEntity.replace(0, 1, "&#" + std::to_string(static_cast<int>(encoded[0])) + ";");
    std::string xml = "<db>" + stray + "<i>" + withEntity + "</i><![CDATA[" + stray + "]]><i>" +
                      engine::Base64::encode("q2|Ho?|5|A|B|C|D") + "</i>" + stray + "</db>";
    std::vector<Question> questions = QuestionBank::parseQuestionFile(xml);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].id, "q1");
    EXPECT_EQ(questions[0].level, 5);
    EXPECT_EQ(questions[1].content, "Ho?");
}
