// The shipped question banks pass the tool's checks and cover the whole grade range.

#include "QuestionPack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace questionpack;

namespace {

std::filesystem::path sourceRoot()
{
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(ContentBanks, EachLanguageHasEnoughDistinctValidQuestionsInEveryGrade)
{
    std::set<std::string> allIds;
    for (int lang : {1, 2}) {
        SCOPED_TRACE("language " + std::to_string(lang));
        ParseResult bank = parseTsv(readAll(sourceRoot() / "content/questions" / (std::to_string(lang) + ".tsv")));
        for (const auto& problem : bank.problems)
            ADD_FAILURE() << "line " << problem.line << ": " << problem.message;
        EXPECT_GE(bank.questions.size(), 1500u);
        std::set<std::string> texts;
        size_t perGrade[16] = {};
        for (const auto& q : bank.questions) {
            EXPECT_TRUE(texts.insert(q.content).second) << "repeated: " << q.content;
            EXPECT_TRUE(allIds.insert(q.id).second) << "id used by both languages: " << q.id;
            ++perGrade[q.grade];
        }
        for (int grade = 1; grade <= 15; ++grade)
            EXPECT_GE(perGrade[grade], 20u) << "grade " << grade;
        // What the loader reads back is what was written.
        ParseResult back = readQuestionFile(writeQuestionFile(bank.questions));
        EXPECT_TRUE(back.ok());
        EXPECT_EQ(back.questions.size(), bank.questions.size());
    }
}
