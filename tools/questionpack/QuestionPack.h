#pragma once

// The question-file format as the content service ships it: an XML document whose root's child
// elements each hold one Base64 record "id|question|grade|right|wrong|wrong|wrong". The
// authoring form is a TSV file with the fields in the columns id, grade, question, right answer
// and three wrong answers; lines starting with "#" and blank lines are comments.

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

struct ParseResult {
    std::vector<Question> questions;
    std::vector<Problem> problems;
    bool ok() const { return problems.empty(); }
};

// Reads and checks a TSV source: seven fields, a unique non-empty id, a grade 1 to 15, a
// question and four distinct non-empty answers, no "|" (the record separator) in any field,
// valid UTF-8. Every problem is reported; questions that pass are kept.
ParseResult parseTsv(std::string_view text);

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

// The command line: "build IN.tsv OUT.db", "check IN.tsv", "dump IN.db [OUT.tsv]". Problems go
// to `err` as "file:line: message". Returns the process exit code.
int run(const std::vector<std::string>& args, std::string& out, std::string& err);

} // namespace questionpack
