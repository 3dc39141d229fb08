// The question banks the content build produced, read back as the game and the server read
// them: each bank is large, covers every grade, stays varied and fair, and the served practice
// bank shares no question with the private match bank. Categories are build-time only, so
// they are looked up in the TSV sources by question id.

#include "QuestionPack.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace questionpack;

namespace {

std::filesystem::path sourceRoot()
{
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}


struct Bank {
    const char* name;
    std::filesystem::path built;  // folder holding question/N.db
    std::filesystem::path source; // folder holding N.tsv
};

const Bank kBanks[] = {
    {"practice", QV_BUILT_CONTENT_DIR, sourceRoot() / "content/questions"},
    {"match", QV_BUILT_MATCH_DIR, sourceRoot() / "content/questions/match"},
};

constexpr size_t kMinimumPerBank = 5000;
constexpr size_t kMinimumPerGrade = 50;
constexpr double kMaxCodeShare = 0.05;
constexpr int kLowestCodeGrade = 13;

// The built question file of one bank and language, read as the loader reads it.
std::vector<Question> builtBank(const Bank& bank, int lang)
{
    auto path = bank.built / "question" / (std::to_string(lang) + ".db");
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    ParseResult parsed = readQuestionFile(testfiles::readFile(path));
    for (const auto& problem : parsed.problems)
        ADD_FAILURE() << path << ":" << problem.line << ": " << problem.message;
    return parsed.questions;
}

std::map<std::string, std::string> categoriesById(const Bank& bank, int lang)
{
    ParseResult source = parseTsv(testfiles::readFile(bank.source / (std::to_string(lang) + ".tsv")));
    std::map<std::string, std::string> categories;
    for (size_t i = 0; i < source.questions.size(); ++i)
        categories[source.questions[i].id] = source.sources[i].category;
    return categories;
}

// The code points of valid UTF-8 text.
std::vector<uint32_t> codePoints(std::string_view text)
{
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            code = (code << 6) | (text[i + k] & 0x3F);
        codes.push_back(code);
        i += extra + 1;
    }
    return codes;
}

// Letters only Vietnamese writes among the banks' languages: ă â đ ê ô ơ ư and the vowels with a
// tone mark of the Vietnamese block (tone-marked vowels that French or Spanish share do not count).
bool isVietnameseLetter(uint32_t c)
{
    static const std::set<uint32_t> kLetters = {0x102, 0x103, 0xC2, 0xE2, 0x110, 0x111, 0xCA,
                                                0xEA,  0xD4,  0xF4, 0x1A0, 0x1A1, 0x1AF, 0x1B0};
    return (c >= 0x1EA0 && c <= 0x1EF9) || kLetters.count(c) > 0;
}

} // namespace

TEST(ContentBanks, VietnameseIsWrittenWithItsOwnComposedLetters)
{
    // Questions of these categories are numbers and signs only, in every language.
    const std::set<std::string> languageNeutral = {"arithmetic", "sequence"};
    for (const auto& bank : kBanks) {
        for (int lang : {1, 2}) {
            SCOPED_TRACE(std::string(bank.name) + " bank, language " + std::to_string(lang));
            auto categoryOf = categoriesById(bank, lang);
            for (const auto& q : builtBank(bank, lang)) {
                std::string text = q.content;
                for (const auto& answer : q.answers)
                    text += " " + answer;
                auto codes = codePoints(text);
                // The game's fonts draw a combining mark apart from its letter: every diacritic
                // must be part of a composed letter (Unicode NFC, as Vietnamese is typed).
                for (uint32_t c : codes)
                    EXPECT_FALSE(c >= 0x300 && c <= 0x36F) << "combining mark in: " << text;
                // The Icelandic eth looks like Vietnamese đ but is another letter; beside
                // Vietnamese letters it is a misspelling (Ðà Lạt for Đà Lạt).
                bool vietnamese = std::any_of(codes.begin(), codes.end(), isVietnameseLetter);
                bool eth = std::any_of(codes.begin(), codes.end(), [](uint32_t c) { return c == 0xD0 || c == 0xF0; });
                EXPECT_FALSE(vietnamese && eth) << "eth for đ in: " << text;
                if (lang == 1 && !languageNeutral.count(categoryOf[q.id])) {
                    auto question = codePoints(q.content);
                    EXPECT_TRUE(std::any_of(question.begin(), question.end(), isVietnameseLetter))
                        << "not written in Vietnamese: " << q.content;
                }
            }
        }
    }
}

TEST(ContentBanks, EachBankIsLargeVariedAndCoversEveryGrade)
{
    std::set<std::string> allIds;
    for (const auto& bank : kBanks) {
        for (int lang : {1, 2}) {
            SCOPED_TRACE(std::string(bank.name) + " bank, language " + std::to_string(lang));
            auto questions = builtBank(bank, lang);
            auto categoryOf = categoriesById(bank, lang);
            EXPECT_GE(questions.size(), kMinimumPerBank);
            std::set<std::string> texts;
            std::map<std::string, size_t> perCategory;
            size_t perGrade[16] = {};
            for (const auto& q : questions) {
                EXPECT_TRUE(texts.insert(q.content).second) << "repeated: " << q.content;
                EXPECT_TRUE(allIds.insert(q.id).second) << "id used twice: " << q.id;
                ++perGrade[q.grade];
                auto category = categoryOf.find(q.id);
                if (category == categoryOf.end() || category->second.empty()) {
                    ADD_FAILURE() << "no category for " << q.id;
                    continue;
                }
                ++perCategory[category->second];
                if (category->second == "code") {
                    EXPECT_GE(q.grade, kLowestCodeGrade) << "code lookup below the top grades: " << q.content;
                }
                for (const auto& answer : q.answers)
                    EXPECT_LE(characterCount(answer), kMaxAnswerCharacters) << answer;
            }
            for (int grade = 1; grade <= 15; ++grade)
                EXPECT_GE(perGrade[grade], kMinimumPerGrade) << "grade " << grade;
            EXPECT_GE(perCategory.size(), 12u) << "too few categories";
            for (const auto& [category, count] : perCategory)
                EXPECT_LE(double(count), kMaxCategoryShare * double(questions.size())) << category << ": " << count;
            EXPECT_LE(double(perCategory["code"]), kMaxCodeShare * double(questions.size()));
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

TEST(ContentBanks, CountryNamesAreWrittenInTheBanksOwnLanguage)
{
    // Countries whose Vietnamese and English names differ: neither bank may use the other's.
    const std::pair<const char*, const char*> names[] = {
        {"Ireland", "Ai-len"},     {"Lithuania", "Litva"}, {"Ukraine", "Ukraina"},     {"Germany", "Đức"},
        {"Netherlands", "Hà Lan"}, {"Sweden", "Thụy Điển"}, {"Switzerland", "Thụy Sĩ"}, {"Japan", "Nhật Bản"},
        {"Egypt", "Ai Cập"},       {"Greece", "Hy Lạp"},    {"Finland", "Phần Lan"},
    };
    // A name as a whole word: no letter right before or after it.
    auto containsWord = [](const std::string& text, const std::string& word) {
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            const bool before = at > 0 && (std::isalpha(static_cast<unsigned char>(text[at - 1])) ||
                                           static_cast<unsigned char>(text[at - 1]) >= 0x80);
            const size_t end = at + word.size();
            const bool after = end < text.size() && (std::isalpha(static_cast<unsigned char>(text[end])) ||
                                                     static_cast<unsigned char>(text[end]) >= 0x80);
            if (!before && !after) return true;
        }
        return false;
    };
    for (const auto& bank : kBanks) {
        for (int lang : {1, 2}) {
            SCOPED_TRACE(std::string(bank.name) + " bank, language " + std::to_string(lang));
            for (const auto& q : builtBank(bank, lang)) {
                std::string text = q.content;
                for (const auto& answer : q.answers)
                    text += " | " + answer;
                for (const auto& [english, vietnamese] : names)
                    EXPECT_FALSE(containsWord(text, lang == 1 ? english : vietnamese))
                        << (lang == 1 ? english : vietnamese) << " in: " << text;
            }
        }
    }
}
