// The question banks the content build produced: each passes the tool's checks and covers the
// whole grade range, and the served practice bank shares no question with the private match bank.

#include "QuestionPack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace questionpack;

namespace {

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Bank {
    const char* name;
    std::filesystem::path dir;
};

const Bank kBanks[] = {{"practice", QV_BUILT_CONTENT_DIR}, {"match", QV_BUILT_MATCH_DIR}};

// The built question file of one bank and language, read as the loader reads it.
std::vector<Question> builtBank(const Bank& bank, int lang)
{
    auto path = bank.dir / "question" / (std::to_string(lang) + ".db");
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    ParseResult parsed = readQuestionFile(readAll(path));
    for (const auto& problem : parsed.problems)
        ADD_FAILURE() << path << ":" << problem.line << ": " << problem.message;
    return parsed.questions;
}

} // namespace

TEST(ContentBanks, EachBankHasEnoughDistinctValidQuestionsInEveryGrade)
{
    std::set<std::string> allIds;
    for (const auto& bank : kBanks) {
        for (int lang : {1, 2}) {
            SCOPED_TRACE(std::string(bank.name) + " bank, language " + std::to_string(lang));
            auto questions = builtBank(bank, lang);
            EXPECT_GE(questions.size(), 1500u);
            std::set<std::string> texts;
            size_t perGrade[16] = {};
            for (const auto& q : questions) {
                EXPECT_TRUE(texts.insert(q.content).second) << "repeated: " << q.content;
                EXPECT_TRUE(allIds.insert(q.id).second) << "id used twice: " << q.id;
                ++perGrade[q.grade];
            }
            for (int grade = 1; grade <= 15; ++grade)
                EXPECT_GE(perGrade[grade], 10u) << "grade " << grade;
        }
    }
}

TEST(ContentBanks, NoQuestionIsInBothThePracticeAndTheMatchBank)
{
    for (int lang : {1, 2}) {
        SCOPED_TRACE("language " + std::to_string(lang));
        std::map<std::string, std::string> practiceIds, practiceTexts;
        for (const auto& q : builtBank(kBanks[0], lang)) {
            practiceIds[q.id] = q.content;
            practiceTexts[q.content] = q.id;
        }
        ASSERT_FALSE(practiceIds.empty());
        size_t matchCount = 0;
        for (const auto& q : builtBank(kBanks[1], lang)) {
            ++matchCount;
            EXPECT_FALSE(practiceIds.count(q.id)) << "id in both banks: " << q.id;
            EXPECT_FALSE(practiceTexts.count(q.content)) << "question in both banks: " << q.content;
        }
        EXPECT_GT(matchCount, 0u);
    }
}
