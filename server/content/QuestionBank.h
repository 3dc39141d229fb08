// The questions of duels and missions, read from the content tree's question files
// (question/N.db per language id N). The right answer stays on the server: a question handed to a
// game keeps its answers with the right one first, and the game shuffles what it sends.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace server {

struct Question {
    std::string id;
    std::string content;
    int level = 0;
    std::vector<std::string> answers;  // four answers, the right one first
};

class QuestionBank {
public:
    explicit QuestionBank(std::string contentDir);

    // Parses one question file's text (XML, one Base64 record per child of the root). Bad records
    // are skipped with a log line; a document that is not XML gives no questions and a log line.
    static std::vector<Question> parseQuestionFile(std::string xml);

    // `count` questions of the language (falling back to language 2, then 1, when it has none),
    // different from each other while the bank has enough. Loads the file on first use.
    std::vector<Question> draw(int langId, int count, std::mt19937& random);

    size_t questionCount(int langId);

private:
    // One language's questions, kept compactly: the file's buffer with the records decoded into
    // its front, and where each usable record lies in it. A drawn question is built from its
    // record (a game draws a few at its start).
    struct Records {
        struct Slot {
            uint32_t offset;
            uint32_t size;
        };
        std::string text;
        std::vector<Slot> slots;

        Question question(size_t index) const;
    };

    static Records readRecords(std::string xml);
    const Records& questionsFor(int langId);

    std::string contentDir_;
    std::mutex mutex_;
    std::map<int, Records> byLanguage_;
};

}  // namespace server
