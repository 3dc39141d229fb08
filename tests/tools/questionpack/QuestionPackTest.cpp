/*
 * Exercises the question pack tool from its text source to its built file. The parsing tests hand
 * strings to parseTsv and look at both the reported problems and the questions that survive. The
 * file tests chain writeTsv, parseTsv, writeQuestionFile and readQuestionFile, so a field that one
 * side writes differently from how the other reads it shows up. The command tests go through run()
 * with real files and check exit codes and messages; they work in temp folders named after the
 * process id, so that parallel runs do not share files.
 */
#include "QuestionPack.h"
#include "support/TestFiles.h"

#include "engine/base/Base64.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace questionpack;

namespace {

// A valid line without category and without line end: each test appends the ending it needs, such
// as "\r\n" or a second line.
const char* const kGood = "q1\t3\tWhat?\tA\tB\tC\tD";

// One line that breaks a rule, with the text its message must contain. The line is a std::string
// because one case is put together at run time.
struct BadLine {
    const char* name;
    std::string line;
    const char* expected; // part of the message
};


} // namespace

TEST(QuestionPackTsv, EachBrokenRuleIsReportedWithItsLineNumber)
{
    const BadLine cases[] = {
        {"six fields", "q1\t3\tWhat?\tA\tB\tC", "expected 7 tab-separated fields (8 with the category), found 6"},
        {"nine fields", "q1\t3\tWhat?\tA\tB\tC\tD\tcat\tE", "found 9"},
        {"empty category", "q1\t3\tWhat?\tA\tB\tC\tD\t", "empty category"},
        {"answers differ in case", "q1\t3\tWhat?\tHà Nội\tB\tHÀ NỘI\tD", "answers 1 and 3 are the same ignoring case and spaces"},
        {"answers differ in spaces", "q1\t3\tWhat?\tA\tNew  York\tC\t new york", "answers 2 and 4 are the same ignoring case"},
        {"Vietnamese capitals fold", "q1\t3\tWhat?\tĐà Nẵng\tB\tC\tĐÀ NẴNG", "answers 1 and 4 are the same"},
        {"answer too long", "q1\t3\tWhat?\tA\t" + std::string(33, 'x') + "\tC\tD", "answer 2 has 33 characters, more than the 32"},
        {"grade zero", "q1\t0\tWhat?\tA\tB\tC\tD", "grade 0 is outside 1 to 15"},
        {"grade sixteen", "q1\t16\tWhat?\tA\tB\tC\tD", "grade 16 is outside 1 to 15"},
        {"grade with text", "q1\t3x\tWhat?\tA\tB\tC\tD", "grade \"3x\" is not a whole number"},
        {"empty grade", "q1\t\tWhat?\tA\tB\tC\tD", "grade \"\" is not a whole number"},
        {"bar in question", "q1\t3\tWhat|why?\tA\tB\tC\tD", "field 3 contains \"|\""},
        {"bar in answer", "q1\t3\tWhat?\tA\tB|b\tC\tD", "field 5 contains \"|\""},
        {"bar in id", "q|1\t3\tWhat?\tA\tB\tC\tD", "field 1 contains \"|\""},
        {"repeated answer", "q1\t3\tWhat?\tA\tB\tA\tD", "answers 1 and 3 are the same"},
        {"empty answer", "q1\t3\tWhat?\tA\t\tC\tD", "answer 2 is empty"},
        {"empty question", "q1\t3\t\tA\tB\tC\tD", "empty question"},
        {"empty id", "\t3\tWhat?\tA\tB\tC\tD", "empty id"},
        {"broken UTF-8", "q1\t3\tWh\xC3?\tA\tB\tC\tD", "not valid UTF-8"},
        {"overlong UTF-8", "q1\t3\tWh\xC0\xAF\tA\tB\tC\tD", "not valid UTF-8"},
        {"question of another line", "q1\t5\tOk?\tE\tF\tG\tH", "question \"Ok?\" repeats line 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bad line sits on line 3, after a comment and a good line.
        ParseResult result = parseTsv(std::string("# header\n") + "q0\t1\tOk?\tA\tB\tC\tD\n" + c.line + "\n");
        // One broken line gives one message, not a string of follow-up errors.
        ASSERT_EQ(result.problems.size(), 1u) << result.problems[0].message;
        EXPECT_EQ(result.problems[0].line, 3u);
        EXPECT_NE(result.problems[0].message.find(c.expected), std::string::npos) << result.problems[0].message;
        EXPECT_EQ(result.questions.size(), 1u); // the good line is kept
    }
}

TEST(QuestionPackTsv, AnswerLengthCountsCharactersNotBytes)
{
    // 32 Vietnamese letters of two and three bytes each fit; one more does not.
    std::string fits;
    // Each round adds two characters in five bytes, so the answer ends at 32 characters but 80
    // bytes. A limit on bytes would refuse it.
    for (int i = 0; i < 16; ++i)
        fits += "ểđ";
    EXPECT_TRUE(parseTsv("q1\t3\tWhat?\t" + fits + "\tB\tC\tD").ok());
    EXPECT_FALSE(parseTsv("q1\t3\tWhat?\t" + fits + "a\tB\tC\tD").ok());
    // Spaces at both ends go, inner runs of spaces and tabs become one space, and capitals with
    // Vietnamese marks fold too.
    EXPECT_EQ(normalizedAnswer("  Thành   Phố\tHồ CHÍ MINH "), "thành phố hồ chí minh");
    // Folding also covers Greek and Cyrillic, not just Latin letters.
    EXPECT_EQ(normalizedAnswer("ΑΘΗΝΑ МОСКВА Ёж"), normalizedAnswer("αθηνα москва ёж"));
}

TEST(QuestionPackTsv, CategoriesAreAllOrNothingAndNoneHoldsMoreThanAQuarter)
{
    // Builds a source with one question per category given. Ids and question texts are numbered so
    // that they never repeat; the answers may, as they are compared only within a question. An
    // empty string leaves the eighth field out altogether, because a tab with nothing after it is
    // an error of its own.
    auto bank = [](std::initializer_list<const char*> categories) {
        std::string text;
        int n = 0;
        for (const char* category : categories) {
            std::string number = std::to_string(++n);
            text.append("q").append(number).append("\t3\tQuestion ").append(number).append("?\tA\tB\tC\tD");
            if (*category)
                text.append("\t").append(category);
            text.append("\n");
        }
        return parseTsv(text);
    };
    // One question of four is exactly 25%, which is still allowed; only more than a quarter is
    // refused.
    EXPECT_TRUE(bank({"a", "b", "c", "d"}).ok());
    EXPECT_TRUE(bank({"", "", ""}).ok()); // a source without categories is not share-checked

    ParseResult crowded = bank({"city", "city", "b", "c", "d"});
    ASSERT_EQ(crowded.problems.size(), 1u);
    EXPECT_EQ(crowded.problems[0].line, 0u);
    EXPECT_EQ(crowded.problems[0].message, "category \"city\" holds 2 of 5 questions (40.0%), more than a quarter");

    // The five named categories hold one question each, well under a quarter, so the third line's
    // missing category is the only problem.
    ParseResult mixed = bank({"a", "b", "", "c", "d", "e"});
    ASSERT_EQ(mixed.problems.size(), 1u);
    EXPECT_EQ(mixed.problems[0].line, 3u);
    EXPECT_NE(mixed.problems[0].message.find("no category"), std::string::npos);
}

TEST(QuestionPackTsv, DuplicateIdsCommentsBlankLinesAndCrLf)
{
    ParseResult result = parseTsv(std::string("# comment\r\n\r\n") + kGood + "\r\n" + "q1\t4\tWhy?\tA\tB\tC\tD\n");
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].line, 4u);
    EXPECT_NE(result.problems[0].message.find("duplicate id \"q1\""), std::string::npos);
    ASSERT_EQ(result.questions.size(), 1u);
    EXPECT_EQ(result.questions[0].answers[3], "D"); // the "\r" is not part of the last answer
}

TEST(QuestionPackFile, RecordsAreBase64OfTheLoaderFieldOrder)
{
    ParseResult parsed = parseTsv(kGood);
    ASSERT_TRUE(parsed.ok());
    std::string xml = writeQuestionFile(parsed.questions);
    // The source has the grade before the question, the record has it after. Fields are joined
    // with "|", which is why parseTsv refuses that character inside a field.
    size_t open = xml.find("<q>"), close = xml.find("</q>");
    ASSERT_NE(open, std::string::npos);
    EXPECT_EQ(engine::Base64::decode(xml.substr(open + 3, close - open - 3)), "q1|What?|3|A|B|C|D");
}

TEST(QuestionPackFile, TsvToXmlToTsvRoundTripKeepsEveryField)
{
    // Values likely to be lost on the way: both ends of the grade range, XML special characters,
    // spaces at the edges of fields, a four-byte character and the "=" that base64 uses as
    // padding.
    std::string tsv = writeTsv({
        {"100001", 1, "Thủ đô của Việt Nam là thành phố nào?", {"Hà Nội", "Huế", "Đà Nẵng", "Sài Gòn"}},
        {"100002", 15, "Q & <A> \"quoted\" 'single'", {"1", "2", "3", "4"}},
        {"x", 7, "ends in a space ", {" lead", "trail ", "\xF0\x9F\x98\x80", "="}},
    });
    ParseResult first = parseTsv(tsv);
    ASSERT_TRUE(first.ok());
    ParseResult back = readQuestionFile(writeQuestionFile(first.questions));
    ASSERT_TRUE(back.ok()) << back.problems[0].message;
    EXPECT_EQ(back.questions, first.questions);
    EXPECT_EQ(writeTsv(back.questions), tsv);
}

TEST(QuestionPackFile, DumpReportsDamagedFiles)
{
    // The last two records decode properly and fail on their content: one lacks the fourth answer,
    // the other shows that the grade range is checked when reading a built file too.
    struct Case {
        const char* name;
        std::string xml;
        const char* expected;
    } cases[] = {
        {"not XML", "<questions><q>abc</questions>", "not well-formed XML"},
        {"no root", "", "no root element"},
        {"short record", "<r><q>" + engine::Base64::encode("q1|What?|3|A|B|C") + "</q></r>", "record has 6 fields"},
        {"grade out of range", "<r><q>" + engine::Base64::encode("q1|What?|16|A|B|C|D") + "</q></r>", "grade 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParseResult result = readQuestionFile(c.xml);
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.problems[0].message.find(c.expected), std::string::npos) << result.problems[0].message;
    }
}

TEST(QuestionPackCommand, BuildWritesNothingWhenTheSourceIsInvalid)
{
    auto dir = std::filesystem::temp_directory_path() / ("questionpack-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto tsv = dir / "in.tsv", db = dir / "out.db", dumped = dir / "dump.tsv";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // run() reads it.
    std::ofstream(tsv) << kGood << "\nq2\t99\tBad\tA\tB\tC\tD\n";
    std::string out, err;
    // Exit codes: 0 for success, 1 for bad or missing input, 2 for wrong arguments.
    EXPECT_EQ(run({"build", tsv.string(), db.string()}, out, err), 1);
    EXPECT_NE(err.find(tsv.string() + ":2: grade 99"), std::string::npos) << err;
    // The valid first question must not lead to a partial output file.
    EXPECT_FALSE(std::filesystem::exists(db));

    std::ofstream(tsv, std::ios::trunc) << kGood << "\n";
    err.clear();
    EXPECT_EQ(run({"build", tsv.string(), db.string()}, out, err), 0) << err;
    EXPECT_EQ(run({"dump", db.string(), dumped.string()}, out, err), 0) << err;
    EXPECT_EQ(parseTsv(testfiles::readFile(dumped)).questions, parseTsv(kGood).questions);

    EXPECT_EQ(run({"build", tsv.string()}, out, err), 2); // missing output: usage
    EXPECT_EQ(run({"check", (dir / "missing.tsv").string()}, out, err), 1);
    std::filesystem::remove_all(dir);
}

TEST(QuestionPackCommand, CheckOfTwoBanksRefusesAQuestionInBoth)
{
    // The folder name differs from the build test's, since both tests can run in one process with
    // the same id.
    auto dir = std::filesystem::temp_directory_path() / ("questionpack-apart-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto practice = dir / "practice.tsv", match = dir / "match.tsv";
    std::ofstream(practice) << "p1\t3\tWhat?\tA\tB\tC\tD\np2\t4\tWhy?\tA\tB\tC\tD\n";
    struct Case {
        const char* name;
        const char* match;
        const char* expected; // empty: the banks are apart
    } cases[] = {
        {"apart", "m1\t3\tWho?\tA\tB\tC\tD\n", ""},
        {"same id", "m1\t3\tWho?\tA\tB\tC\tD\np2\t5\tWhen?\tA\tB\tC\tD\n", ":2: id \"p2\" is also in "},
        {"same text", "m1\t3\tWhy?\tE\tF\tG\tH\n", ":1: question \"Why?\" is also in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(match, std::ios::trunc) << c.match;
        std::string out, err;
        int code = run({"check", practice.string(), match.string()}, out, err);
        if (!*c.expected) {
            EXPECT_EQ(code, 0) << err;
            continue;
        }
        EXPECT_EQ(code, 1);
        // The message starts with the match file and its line and ends by naming the practice file
        // that already has the question.
        EXPECT_NE(err.find(match.string() + c.expected + practice.string()), std::string::npos) << err;
    }
    std::filesystem::remove_all(dir);
}

