#pragma once

// The question-file format as the content service ships it: an XML document whose root's child
// elements each hold one Base64 record "id|question|grade|right|wrong|wrong|wrong". The
// authoring form is a TSV file with the fields in the columns id, grade, question, right answer
// and three wrong answers, and an optional eighth column, the question's category, which only
// the checks read (the question file has no place for it); lines starting with "#" and blank
// lines are comments.

#include <string>
#include <string_view>
#include <vector>

namespace questionpack {

struct Question {
    std::string id;
    int grade = 0;
    std::string content;
    std::string answers[4]; // the right answer first

    bool operator==(const Question&) const = default;
};

// One problem found in an input, with the 1-based line (TSV) or element (XML) it was found on.
struct Problem {
    size_t line = 0;
    std::string message;
};

// Where a question of a TSV source came from, beside it in ParseResult.
struct SourceLine {
    size_t line = 0;
    std::string category; // empty when the line has no category column
};

struct ParseResult {
    std::vector<Question> questions;
    std::vector<SourceLine> sources; // one per question (TSV only)
    std::vector<Problem> problems;
    bool ok() const { return problems.empty(); }
};

// An answer button shows two lines of about 16 characters: no answer may be longer.
constexpr size_t kMaxAnswerCharacters = 32;
// No category may hold more than this share of a bank, so that a bank stays varied.
constexpr double kMaxCategoryShare = 0.25;

// Reads and checks a TSV source: seven fields (eight with the category), a unique non-empty
// id, a grade 1 to 15, a question and four non-empty answers that still differ when case and
// runs of spaces are ignored, none longer than kMaxAnswerCharacters, no "|" (the record
// separator) in any field, valid UTF-8, a question text no other line has; either every line
// has a category or none has, and no category holds more than kMaxCategoryShare of the
// questions. Every problem is reported;
// questions that pass are kept.
ParseResult parseTsv(std::string_view text);

// How answers are compared: letters folded to lower case (Latin with the Vietnamese letters,
// Greek, Cyrillic), leading and trailing spaces dropped and inner runs of spaces made one.
std::string normalizedAnswer(std::string_view answer);

// The number of characters (code points) of UTF-8 text.
size_t characterCount(std::string_view text);

// Writes the TSV form (with a comment header), the inverse of parseTsv.
std::string writeTsv(const std::vector<Question>& questions);

// The record text of one question, before Base64.
std::string recordOf(const Question& question);

// Builds the question file.
std::string writeQuestionFile(const std::vector<Question>& questions);

// Reads a question file back (the loader's rules: the root's child elements in order, names
// ignored); records that do not hold seven fields or a grade 1 to 15 are problems.
ParseResult readQuestionFile(std::string_view xml);

// Whether `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// The command line: "build IN.tsv OUT.db", "check IN.tsv [MORE.tsv...]" (several files must
// also share no id and no question text: a served bank and the private bank beside it),
// "dump IN.db [OUT.tsv]". Problems go to `err` as "file:line: message" ("file: message" for
// one about the whole file). Returns the process exit code.
int run(const std::vector<std::string>& args, std::string& out, std::string& err);

} // namespace questionpack
