/*
 * Runs question files through the database's loader and checks what ends up in its per-grade
 * lists. A typical test writes records joined by "|" (id, question, grade, then the answers) as
 * Base64 inside XML elements to 1.db in the writable directory, loads them through a
 * DataBaseHelper, and looks at questionsByLevel, the log and whether the file is still there.
 * Loading appends to the lists, so the expected counts depend on how often a helper has loaded.
 * The current grade lives in a shared LevelHelper, which is reset before each test. The last tests
 * call the loader directly, to check a text without a file.
 */
#include "ContentFixture.h"

#include "engine/base/Base64.h"
#include "data/DataBaseHelper.h"
#include "data/LevelHelper.h"
#include "data/QuestionData.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <set>

using content_test::ContentFixture;
using content_test::writeFile;

namespace {

// Encodes each record on its own, so the "|" separators and any characters special to XML never
// reach the parser as markup. Records are not checked here, which lets tests pass unusable ones on
// purpose.
std::string questionFile(const std::vector<std::string>& records)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<questions>\n";
    for (const auto& record : records)
        xml += "  <item>" + engine::Base64::encode(record) + "</item>\n";
    return xml + "</questions>\n";
}

class DataBaseTest : public ContentFixture {
protected:
    void SetUp() override
    {
        ContentFixture::SetUp();
        // The level helper is a shared object that outlives a single test; without the reset, a
        // test that draws at grade 1 would depend on what ran before it.
        helper::LevelHelper::shared()->reset();
        // A fixed seed makes every draw from the drand48 family repeat from run to run.
        srand48(7);
    }

    // The language number becomes the file name, so the default 1 writes 1.db, the file the tests
    // here load.
    void writeQuestions(const std::vector<std::string>& records, int lang = 1)
    {
        writeFile(writable / (std::to_string(lang) + ".db"), questionFile(records));
    }

    // Counts over the valid grades, 1 to 15, so a test can show that a record was filed nowhere
    // else as well as in the expected list.
    size_t total(db::DataBaseHelper& database)
    {
        size_t n = 0;
        for (uint8_t grade = 1; grade <= 15; ++grade)
            n += database.questionsByLevel[grade].size();
        return n;
    }
};

} // namespace

// Seven fields are needed and the grade must lie in 1 to 15 after being cut to 8 bits: 258 - 256 =
// 2 is filed under 2, while 16 stays 16 and is dropped. An empty answer still counts as a field,
// so q5 keeps four answers.
TEST_F(DataBaseTest, RecordsAreFiledByGradeWithTheRightAnswerFirst)
{
    struct Case {
        const char* record;
        int grade;       // 0: dropped
        const char* content;
        std::vector<std::string> answers;
    } cases[] = {
        {"q1|What?|3|A|B|C|D", 3, "What?", {"A", "B", "C", "D"}},
        {"q2|Zero?|0|A|B|C|D", 0, nullptr, {}},
        {"q3|Sixteen?|16|A|B|C|D", 0, nullptr, {}},
        {"q4|Wraps?|258|A|B|C|D", 2, "Wraps?", {"A", "B", "C", "D"}},   // kept in 8 bits
        {"q5|Empty?|5|A||C|D", 5, "Empty?", {"A", "", "C", "D"}},
        {"q6|Short?|4|A|B|C", 0, nullptr, {}},                          // six fields: unused
        {"q7|Extra?|6|A|B|C|D|E|F", 6, "Extra?", {"A", "B", "C", "D"}}, // the rest is ignored
        {"q8|Digits?|7abc|A|B|C|D", 7, "Digits?", {"A", "B", "C", "D"}}, // leading digits count
        {"q9|Việt?|9|Hà Nội|Huế|Đà Nẵng|Vinh", 9, "Việt?", {"Hà Nội", "Huế", "Đà Nẵng", "Vinh"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // A new helper for each case: loads append, so a reused one would still hold the earlier
        // cases' questions and break the total of 1.
        db::DataBaseHelper database;
        writeQuestions({c.record});
        database.loadSync();
        // Dropped rows carry a null content and no answers, so they must leave the loop before the
        // comparisons below.
        if (c.grade == 0) {
            EXPECT_EQ(total(database), 0u);
            continue;
        }
        // Fatal checks, because the next lines index the first element of the list.
        ASSERT_EQ(total(database), 1u);
        ASSERT_EQ(database.questionsByLevel[c.grade].size(), 1u);
        auto* q = database.questionsByLevel[c.grade][0];
        EXPECT_EQ(q->level, c.grade);
        EXPECT_EQ(q->content, c.content);
        EXPECT_EQ(q->answers, c.answers);
    }
}

TEST_F(DataBaseTest, LoadAppendsAndUnloadReleasesEverything)
{
    writeQuestions({"a|A?|1|w|x|y|z", "b|B?|1|w|x|y|z", "c|C?|15|w|x|y|z"});
    db::DataBaseHelper database;
    database.loadSync();
    // The same file again: grade 1 goes from 2 to 4 questions and grade 15 from 1 to 2, since
    // nothing is replaced or merged by id.
    database.loadSync();
    EXPECT_EQ(database.questionsByLevel[1].size(), 4u);
    EXPECT_EQ(database.questionsByLevel[15].size(), 2u);
    EXPECT_TRUE(logged("Load database file name: " + (writable / "1.db").string()));
    EXPECT_TRUE(logged("Total time to parsing xml data: "));

    db::QuestionData* kept = database.questionsByLevel[1][0];
    kept->retain(); // outlives the unload only through our own reference
    database.unloadSync();
    EXPECT_EQ(total(database), 0u);
    EXPECT_EQ(database.questionsByLevel.size(), 15u);
    // The list's reference is gone and only the one taken above is left. A count of 2 would mean
    // that unloading forgot to release; the release below then gives up the last one.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_TRUE(logged("Total time to unload xml data: "));
}

// Fifty questions of one grade make it practically impossible for a shuffle to give back the file
// order by chance. Ids are compared as a set first, as their order is expected to change.
TEST_F(DataBaseTest, TheShuffleKeepsEveryQuestionOfAGrade)
{
    std::vector<std::string> records;
    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        records.push_back("id" + std::to_string(i) + "|Q|4|a|b|c|d");
        ids.insert("id" + std::to_string(i));
    }
    writeQuestions(records);
    db::DataBaseHelper database;
    database.loadSync();
    std::vector<std::string> order;
    for (auto* q : database.questionsByLevel[4])
        order.push_back(q->questionId);
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()), ids);
    std::vector<std::string> fileOrder;
    for (int i = 0; i < 50; ++i)
        fileOrder.push_back("id" + std::to_string(i));
    EXPECT_NE(order, fileOrder);
}

TEST_F(DataBaseTest, DamagedOrMissingFilesLeaveTheListsEmptyAndSayWhy)
{
    struct Case {
        const char* name;
        const char* content; // null: no file
        const char* logLine;
    } cases[] = {
        {"missing", nullptr, "Load database file name:"},
        {"not XML", "<questions><item>cTF8</questions>", "Question file not read: not well-formed XML: "},
        {"no root", "   ", "Question file has no root element"},
        {"text only", "just some words", "Question file not read: not well-formed XML: expected <"},
        {"declaration only", "<?xml version=\"1.0\"?>", "Question file has no root element"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what an earlier case may have left, so that a null content really means there is
        // no file.
        std::filesystem::remove(writable / "1.db");
        if (c.content)
            writeFile(writable / "1.db", c.content);
        // Cleared before the load, so a line logged by an earlier case cannot satisfy this one.
        clearLog();
        db::DataBaseHelper database;
        database.loadSync();
        EXPECT_EQ(total(database), 0u);
        EXPECT_TRUE(logged(c.logLine));
        EXPECT_EQ(database.get(), nullptr);
    }
}

TEST_F(DataBaseTest, GetDrawsFromTheCurrentGradeAndLogsThePosition)
{
    writeQuestions({"a|A?|1|w|x|y|z", "b|B?|1|w|x|y|z"});
    db::DataBaseHelper database;
    database.loadSync();
    db::QuestionData* q = database.get();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->level, 1);
    EXPECT_TRUE(logged("get Question at level: 1"));
    EXPECT_TRUE(logged("num of question at level: 1 is 2"));
    auto& list = database.questionsByLevel[1];
    // Looks the drawn question up by its address; the logged index matches only if drawing leaves
    // the list's order alone.
    int position = static_cast<int>(std::find(list.begin(), list.end(), q) - list.begin());
    EXPECT_TRUE(logged("Question at index " + std::to_string(position) + " in total: 2"));


    // Grade 1 empty, grade 2 full: nothing comes out at the current grade 1.
    db::DataBaseHelper other;
    writeQuestions({"c|C?|2|w|x|y|z"});
    other.loadSync();
    clearLog();
    EXPECT_EQ(other.get(), nullptr);
    EXPECT_TRUE(logged("num of question at level: 1 is 0"));
    // With an empty list there is no position to draw, which the log shows as index -1 beside the
    // null result.
    EXPECT_TRUE(logged("Question at index -1 in total: 0"));
}

TEST_F(DataBaseTest, LoadRunsOnItsOwnThreadAndIsJoined)
{
    writeQuestions({"a|A?|3|w|x|y|z"});
    db::DataBaseHelper database;
    std::mutex mutex;
    std::condition_variable doneSignal;
    int doneCount = 0;
    std::thread::id doneThread;
    // Runs on the loading thread, so the count and the thread id are written under the mutex that
    // the test also holds when it reads them.
    auto done = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++doneCount;
        doneThread = std::this_thread::get_id();
        doneSignal.notify_all();
    };
    database.load(done);
    database.load(done); // joins the first load before starting the second
    database.shutdown();
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate also covers callbacks that finished before the wait began, whose notification
    // would otherwise be missed. The time limit turns a callback that never comes into a failure
    // instead of a hang.
    ASSERT_TRUE(doneSignal.wait_for(lock, std::chrono::seconds(10), [&] { return doneCount == 2; }));
    EXPECT_NE(doneThread, std::this_thread::get_id());
    // One record loaded twice, appended both times.
    EXPECT_EQ(database.questionsByLevel[3].size(), 2u);
}

// One load decodes every record into the same scratch space: a long record after short ones,
// and short ones after it, each keep exactly their own text. A record damaged near its end keeps
// what precedes the damage.
TEST_F(DataBaseTest, RecordsOfEveryLengthInOneFileKeepTheirOwnText)
{
    std::string longQuestion(20000, 'x');
    longQuestion += '?';
    std::string damaged = engine::Base64::encode("q4|Cut?|4|A|B|C|Delta");
    // The 21 bytes of the record encode to 28 characters without padding. The "*" goes in after 24
    // of them, which decode to 18 bytes: 16 up to the last "|" and then "De". The final group,
    // holding "lta", is lost.
    damaged.insert(damaged.size() - 4, "*");
    writeFile(writable / "1.db", "<questions><q>" + engine::Base64::encode("q1|Hi?|1|A|B|C|D") + "</q><q>" +
                                     engine::Base64::encode("q2|" + longQuestion + "|2|Right|B|C|D") + "</q><q>" +
                                     engine::Base64::encode("q3|Lo?|3|E|F|G|H") + "</q><q>" + damaged + "</q></questions>");
    db::DataBaseHelper database;
    database.loadSync();
    struct Expected {
        int grade;
        std::string id;
        std::string content;
        std::vector<std::string> answers;
    } expected[] = {
        {1, "q1", "Hi?", {"A", "B", "C", "D"}},
        {2, "q2", longQuestion, {"Right", "B", "C", "D"}},
        {3, "q3", "Lo?", {"E", "F", "G", "H"}},
        {4, "q4", "Cut?", {"A", "B", "C", "De"}},
    };
    ASSERT_EQ(total(database), 4u);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        ASSERT_EQ(database.questionsByLevel[e.grade].size(), 1u);
        const auto* q = database.questionsByLevel[e.grade][0];
        EXPECT_EQ(q->questionId, e.id);
        EXPECT_EQ(q->content, e.content);
        EXPECT_EQ(q->answers, e.answers);
    }
}

// Only the root's child elements hold records: text standing between them is no question,
// however well it decodes.
TEST_F(DataBaseTest, TextOutsideTheChildElementsIsNoRecord)
{
    // A complete, valid grade 5 record: if the loose text were read, the total would be 4 instead
    // of 2.
    const std::string stray = engine::Base64::encode("s1|Stray?|5|A|B|C|D");
    writeFile(writable / "1.db", "<questions>" + stray + "<q>" + engine::Base64::encode("q1|Hi?|5|A|B|C|D") +
                                     "</q>" + stray + "<q>" + engine::Base64::encode("q2|Ho?|5|A|B|C|D") +
                                     "</q></questions>");
    db::DataBaseHelper database;
    database.loadSync();
    ASSERT_EQ(total(database), 2u);
    std::set<std::string> ids;
    for (const auto* q : database.questionsByLevel[5])
        ids.insert(q->questionId);
    EXPECT_EQ(ids, (std::set<std::string>{"q1", "q2"}));
}

TEST_F(DataBaseTest, AKeptFileThatDoesNotLoadIsDroppedSoTheNextStartFetchesItAgain)
{
    // Such a file once kept practice "not offered" for good: it loaded nothing at every start
    // and, being there, was never downloaded again.
    std::string garbage;
    // Yields byte values from 1 to 251 in a scattered order, beginning 1, 139, 26. The + 1 keeps
    // out zero bytes, so the text cannot seem to end early.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) % 251 + 1);
    std::string deep = "<questions>";
    // No element is closed, yet the expected reason is the depth: the nesting limit has to stop
    // the parser before it reaches the missing end tags.
    for (int i = 0; i < 60000; ++i)
        deep += "<q>";
    struct Case {
        const char* name;
        std::string content;
        const char* why;
    } cases[] = {
        {"garbage", garbage, "not well-formed XML"},
        {"nested 60,000 deep", deep, "nested more than"},
        {"no usable record", questionFile({"q1|only three|fields", "q2|Grade 0?|0|A|B|C|D"}), "no usable question"},
        {"empty", "", "no root element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        // Written anew for every case, as a failed load removes the file.
        writeFile(writable / "1.db", c.content);
        db::DataBaseHelper database;
        database.loadSync();
        EXPECT_EQ(total(database), 0u);
        EXPECT_FALSE(std::filesystem::exists(writable / "1.db"));
        EXPECT_TRUE(logged("does not load (" + std::string(c.why)));
        EXPECT_TRUE(logged("dropped, to be downloaded again"));
    }

    // 300 MB kept from before downloads had a limit (sparse: nothing is written): not read.
    clearLog();
    // The file starts with a usable record, so it is the size that keeps the total at 0: 300 MiB
    // is 314572800 bytes, against 33554432 allowed.
    writeQuestions({"q1|What?|3|A|B|C|D"});
    std::filesystem::resize_file(writable / "1.db", 300u << 20);
    {
        db::DataBaseHelper database;
        database.loadSync();
        EXPECT_EQ(total(database), 0u);
    }
    EXPECT_TRUE(logged("more than the 33554432 allowed; not read"));
    EXPECT_FALSE(std::filesystem::exists(writable / "1.db"));

    // A good file stays, and so does a missing one's absence: nothing else is removed.
    writeQuestions({"q1|What?|3|A|B|C|D"});
    db::DataBaseHelper database;
    database.loadSync();
    EXPECT_EQ(total(database), 1u);
    EXPECT_TRUE(std::filesystem::exists(writable / "1.db"));
}

TEST_F(DataBaseTest, ADownloadedFileIsCheckedBeforeItIsKept)
{
    std::string why;
    EXPECT_TRUE(db::DataBaseLoader::isLoadable(questionFile({"q1|What?|3|A|B|C|D"}), why));
    // Well-formed XML alone is not enough: the only record has grade 16, outside 1 to 15, so
    // nothing usable remains.
    EXPECT_FALSE(db::DataBaseLoader::isLoadable(questionFile({"q1|What?|16|A|B|C|D"}), why));
    EXPECT_EQ(why, "no usable question");
    std::string deep = "<questions>";
    for (int i = 0; i < 80000; ++i)
        deep += "<q>";
    EXPECT_FALSE(db::DataBaseLoader::isLoadable(deep, why));
    EXPECT_NE(why.find("nested more than"), std::string::npos) << why;
}

// The loaded questions point into the text of their load: a later load that fails halfway takes
// back only what it had filed, and a question already handed out stays the same object with
// the same text across further loads and their shuffles.
TEST_F(DataBaseTest, AFailedLoadTakesBackOnlyItsOwnQuestions)
{
    writeQuestions({"a|A?|1|w|x|y|z", "b|B?|1|w|x|y|z"});
    db::DataBaseHelper database;
    database.loadSync();
    db::QuestionData* first = database.questionsByLevel[1][0];
    // A copy of the text, not a view of it, so the last check compares against characters that
    // later loads cannot touch.
    const std::string firstContent = first->content;

    // Two good records come before the fault, so both are already filed when the parse fails. The
    // entity is one past U+10FFFF, the highest Unicode code point.
    std::string broken = "<questions><q>" + engine::Base64::encode("c|C?|1|w|x|y|z") + "</q><q>" +
                         engine::Base64::encode("d|D?|2|w|x|y|z") + "</q><q>&#x110000;</q></questions>";
    std::string why;
    // Returns the number of questions kept, which is 0 here although c and d had been read; the
    // two from the first load stay.
    EXPECT_EQ(database.loader->parseDocument(broken, why), 0u);
    EXPECT_NE(why.find("invalid numeric character entity"), std::string::npos) << why;
    EXPECT_EQ(total(database), 2u);

    std::string good = questionFile({"e|E?|1|w|x|y|z", "f|F?|1|w|x|y|z"});
    EXPECT_EQ(database.loader->parseDocument(good), 2u);
    ASSERT_EQ(database.questionsByLevel[1].size(), 4u);
    std::set<std::string> ids;
    bool firstKept = false;
    // Compares addresses, not ids: the shuffle may move the first question within the list, but
    // must not replace the object a caller may still hold.
    for (auto* q : database.questionsByLevel[1]) {
        ids.insert(q->questionId);
        firstKept = firstKept || q == first;
    }
    EXPECT_EQ(ids, (std::set<std::string>{"a", "b", "e", "f"}));
    EXPECT_TRUE(firstKept);
    EXPECT_EQ(first->content, firstContent);
}
