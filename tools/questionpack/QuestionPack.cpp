/*
 * Converts question banks between tab-separated text and an XML file of Base64 records, and checks
 * them on the way. run picks the command: build goes through parseTsv, recordOf and
 * writeQuestionFile, dump goes back through readQuestionFile and writeTsv, and check runs parseTsv
 * on several files and compares them. Both readers collect Problem entries instead of stopping at
 * the first bad record, and keep a question only if its own checks added none. build and dump
 * write nothing unless the problem list is empty. The UTF-8 helpers serve the comparison of
 * answers and expect text that isValidUtf8 has accepted.
 */
#include "QuestionPack.h"

#include "engine/base/Base64.h"

#include "engine/document/BoundedParse.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace questionpack {

namespace {

// The parts are views into `text`, so they hold only as long as its characters stay alive and
// unchanged. N separators give N + 1 parts, empty ones included: "a||b" gives "a", "" and "b", and
// an empty text gives one empty part. The field counts of both readers rely on this.
std::vector<std::string_view> splitOn(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Decodes the code point at `i` of valid UTF-8 and moves `i` past it.
uint32_t nextCodePoint(std::string_view text, size_t& i)
{
    unsigned char c = text[i];
    // The leading bits of the first byte tell how many bytes follow: 110 one, 1110 two, otherwise
    // three. The mask 0x3F >> extra then strips those bits. For C3 A9, extra is 1, C3 & 1F is 3,
    // and 3 << 6 | 29 gives E9 (all in hexadecimal).
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
    uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k)
        code = (code << 6) | (text[i + k] & 0x3F);
    i += extra + 1;
    return code;
}

// The inverse of nextCodePoint: each branch takes the shortest form that can hold the code, six
// bits per following byte. The code is not checked, so it has to be a valid code point already.
void appendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Lower case of the capital letters the banks use: Latin (with Latin Extended-A and B's
// Vietnamese letters and the Vietnamese block of Latin Extended Additional), Greek, Cyrillic.
uint32_t foldCase(uint32_t c)
{
    // These blocks keep capital and small letters 0x20 apart. 0xD7 is the multiplication sign and
    // 0x3A2 is unassigned, so neither may be shifted.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    // Here capitals are even and their small letters are the next odd number, so setting the low
    // bit folds a capital and leaves a small letter alone: 0x1EA0 and 0x1EA1 both give 0x1EA1.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x1EA0 && c <= 0x1EF9))
        return c | 1;
    // In these two ranges the parity is the other way round: 0x139 is a capital and becomes 0x13A,
    // while an even code is already small.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c + 1 : c;
    // The Vietnamese O and U with horn lie outside the ranges above. The U is odd (0x1AF, small
    // 0x1B0), so setting the low bit would not fold it.
    if (c == 0x1A0 || c == 0x1AF)
        return c + 1;
    return c;
}

// The number must fill the whole field: "5 ", "+5", "5x" and an empty field fail, and so does a
// value too large for int. "-3" passes here and is left to the range check in checkQuestion. After
// a failure `grade` may still have been changed ("5x" stores 5), so both callers set it
// themselves.
bool parseGrade(std::string_view field, int& grade)
{
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), grade);
    return ec == std::errc() && end == field.data() + field.size();
}

// The checks shared by both readers.
void checkQuestion(const Question& q, size_t line, std::set<std::string>& ids, std::vector<Problem>& problems)
{
    // An id enters `ids` even when the question fails another check, so a later record with the
    // same id is still reported as a duplicate.
    auto report = [&](std::string message) { problems.push_back({line, std::move(message)}); };
    if (q.id.empty())
        report("empty id");
    else if (!ids.insert(q.id).second)
        report("duplicate id \"" + q.id + "\"");
    if (q.grade < 1 || q.grade > 15)
        report("grade " + std::to_string(q.grade) + " is outside 1 to 15");
    if (q.content.empty())
        report("empty question");
    for (int i = 0; i < 4; ++i) {
        if (q.answers[i].empty())
            report("answer " + std::to_string(i + 1) + " is empty");
        // With j below i each pair is compared once. Empty answers are left out because they have
        // their own message.
        for (int j = 0; j < i; ++j)
            if (!q.answers[i].empty() && q.answers[i] == q.answers[j])
                report("answers " + std::to_string(j + 1) + " and " + std::to_string(i + 1) + " are the same");
    }
}

bool readFile(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    content = buffer.str();
    return true;
}

bool writeFile(const std::string& path, const std::string& content)
{
    // Written beside the target and renamed, so a failed build never leaves half a file.
    std::string temporary = path + ".tmp";
    {
        // The inner block closes the stream before the rename. The flush pushes buffered bytes
        // out, so that a write error shows up while the target is still untouched.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !(out << content) || !out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

void reportProblems(const std::string& file, const std::vector<Problem>& problems, std::string& err)
{
    for (const auto& p : problems)
        err += file + (p.line ? ":" + std::to_string(p.line) : std::string()) + ": " + p.message + "\n";
}

} // namespace

// Counts the bytes that do not have the form 10xxxxxx, that is, the first byte of each character.
// "é" is C3 A9 and counts once; a combining mark is a code point of its own and counts too.
size_t characterCount(std::string_view text)
{
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

std::string normalizedAnswer(std::string_view answer)
{
    std::string out;
    // A space is only remembered here and written when a further character follows. Leading spaces
    // are dropped because `out` is still empty, trailing ones because nothing comes after them: "
    // New \t York " becomes "new york". 0xA0 is the no-break space.
    bool space = false;
    for (size_t i = 0; i < answer.size();) {
        uint32_t code = nextCodePoint(answer, i);
        if (code == ' ' || code == '\t' || code == 0xA0) {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        appendUtf8(out, foldCase(code));
    }
    return out;
}

bool isValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = text[i];
        // -1 marks a byte that cannot begin a character: a following byte (80 to BF) or F8 and
        // above. It must be tested before the length check below, which adds `extra` to an
        // unsigned index.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= text.size())
            return false;
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = text[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // kMinimum is indexed by the number of following bytes and holds the smallest code that
        // needs that many. C0 80 decodes to 0, below the 0x80 of two-byte forms, and is refused.
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

namespace {

// The rules of an authoring source beyond one record's fields: answers that only differ in
// case or spacing, answers too long for the button.
void checkAnswers(const Question& q, size_t line, std::vector<Problem>& problems)
{
    std::string normalized[4];
    for (int i = 0; i < 4; ++i) {
        normalized[i] = normalizedAnswer(q.answers[i]);
        // The limit counts code points, not bytes, and is inclusive: 32 characters pass, 33 do
        // not.
        size_t length = characterCount(q.answers[i]);
        if (length > kMaxAnswerCharacters)
            problems.push_back({line, "answer " + std::to_string(i + 1) + " has " + std::to_string(length)
                                          + " characters, more than the " + std::to_string(kMaxAnswerCharacters)
                                          + " that fit an answer button"});
        // Identical answers are skipped because checkQuestion has already reported them; this
        // catches pairs such as "Paris" and "paris ".
        for (int j = 0; j < i; ++j)
            if (q.answers[i] != q.answers[j] && !normalized[i].empty() && normalized[i] == normalized[j])
                problems.push_back({line, "answers " + std::to_string(j + 1) + " and " + std::to_string(i + 1)
                                              + " are the same ignoring case and spaces"});
    }
}

// Every question has a category or none has; no category above its share.
void checkCategories(const ParseResult& result, std::vector<Problem>& problems)
{
    // Only accepted lines are counted, since rejected ones never reach `sources`. The caller
    // passes the problem list of the same `result`; that works because the loops here read only
    // sources and questions while they append to it.
    std::map<std::string, size_t> counts;
    size_t categorized = 0;
    for (const auto& source : result.sources)
        if (!source.category.empty()) {
            ++counts[source.category];
            ++categorized;
        }
    if (categorized == 0)
        return;
    for (const auto& source : result.sources)
        if (source.category.empty())
            problems.push_back({source.line, "no category, while other lines have one"});
    for (const auto& [category, count] : counts) {
        // Exactly a quarter passes: 2 of 8 is 0.25, while 3 of 10 is reported as 30.0%. A
        // categorized bank of fewer than four questions therefore always fails, as even one
        // question is more than a quarter of it.
        double share = double(count) / double(result.questions.size());
        if (share > kMaxCategoryShare) {
            char percent[16];
            std::snprintf(percent, sizeof percent, "%.1f%%", share * 100);
            problems.push_back({0, "category \"" + category + "\" holds " + std::to_string(count) + " of "
                                       + std::to_string(result.questions.size()) + " questions (" + percent
                                       + "), more than a quarter"});
        }
    }
}

} // namespace

ParseResult parseTsv(std::string_view text)
{
    ParseResult result;
    std::set<std::string> ids;
    std::map<std::string, size_t> questionLines; // question text -> the line that has it first
    size_t lineNumber = 0;
    for (std::string_view line : splitOn(text, '\n')) {
        ++lineNumber;
        // Lines may end in CR LF. Without this the CR would stick to the last field, and a blank
        // line would not count as blank.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // The size of the problem list before this line's checks; if it has grown by the end, the
        // question is dropped.
        size_t before = result.problems.size();
        auto report = [&](std::string message) { result.problems.push_back({lineNumber, std::move(message)}); };
        if (!isValidUtf8(line)) {
            report("not valid UTF-8");
            continue;
        }
        auto fields = splitOn(line, '\t');
        if (fields.size() != 7 && fields.size() != 8) {
            report("expected 7 tab-separated fields (8 with the category), found " + std::to_string(fields.size()));
            continue;
        }
        // recordOf joins the fields with "|" and does no escaping, so one inside a field would
        // shift the fields after it when the record is read back.
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].find('|') != std::string_view::npos)
                report("field " + std::to_string(i + 1) + " contains \"|\", the record separator");
        Question q;
        q.id = fields[0];
        if (!parseGrade(fields[1], q.grade)) {
            report("grade \"" + std::string(fields[1]) + "\" is not a whole number");
            q.grade = 1; // keeps the range check below quiet; the line is already rejected
        }
        q.content = fields[2];
        for (int i = 0; i < 4; ++i)
            q.answers[i] = fields[3 + i];
        std::string category = fields.size() == 8 ? std::string(fields[7]) : std::string();
        if (fields.size() == 8 && category.empty())
            report("empty category");
        checkQuestion(q, lineNumber, ids, result.problems);
        checkAnswers(q, lineNumber, result.problems);
        // The same question twice in a bank is asked twice as often, or with two right answers.
        auto first = questionLines.emplace(q.content, lineNumber);
        if (!first.second && !q.content.empty())
            report("question \"" + q.content + "\" repeats line " + std::to_string(first.first->second));
        // Both vectors grow together, so questions[i] and sources[i] describe the same line;
        // checkFiles depends on that for its line numbers.
        if (result.problems.size() == before) {
            result.questions.push_back(std::move(q));
            result.sources.push_back({lineNumber, std::move(category)});
        }
    }
    // Shares are known only after the last line. A problem found here makes ok() false, although
    // the questions stay in the result.
    checkCategories(result, result.problems);
    return result;
}

// The header starts with "#", so parseTsv skips it as a comment. Categories are not part of
// Question and so are not written.
std::string writeTsv(const std::vector<Question>& questions)
{
    std::string out = "# id\tgrade\tquestion\tright answer\twrong 1\twrong 2\twrong 3\n";
    for (const auto& q : questions) {
        out += q.id + '\t' + std::to_string(q.grade) + '\t' + q.content;
        for (const auto& a : q.answers)
            out += '\t' + a;
        out += '\n';
    }
    return out;
}

// The grade comes third here but second in the TSV; readQuestionFile picks its fields by this
// order.
std::string recordOf(const Question& q)
{
    std::string record = q.id + '|' + q.content + '|' + std::to_string(q.grade);
    for (const auto& a : q.answers)
        record += '|' + a;
    return record;
}

std::string writeQuestionFile(const std::vector<Question>& questions)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<questions>\n";
    // Base64 text contains no "<" or "&", so the records need no XML escaping.
    for (const auto& q : questions)
        out += "<q>" + engine::Base64::encode(recordOf(q)) + "</q>\n";
    out += "</questions>\n";
    return out;
}

ParseResult readQuestionFile(std::string_view xml)
{
    ParseResult result;
    std::string buffer(xml); // RapidXML parses in place and needs the terminating zero
    // The nodes point into `buffer`, which must therefore outlive `doc` and stay unchanged while
    // the nodes are read.
    rapidxml::xml_document<> doc;
    // The tool reads the files the service would serve: the same limits as the game's loader.
    engine::document::Limits limits;
    limits.maxBytes = 32u << 20;
    std::string why;
    if (!engine::document::parseXml<0>(doc, buffer.data(), buffer.size(), limits, why)) {
        result.problems.push_back({0, why});
        return result;
    }
    auto* root = doc.first_node();
    if (!root) {
        result.problems.push_back({0, "no root element"});
        return result;
    }
    std::set<std::string> ids;
    size_t index = 0;
    std::string record;
    for (auto* item = root->first_node(); item; item = item->next_sibling()) {
        // Counted before any check, so rejected records keep their number and a problem names the
        // true position of its element.
        ++index;
        engine::Base64::decode(std::string_view(item->value(), item->value_size()), record);
        // The fields are views into `record`, which the next round overwrites; the question takes
        // its own copies below.
        auto fields = splitOn(record, '|');
        // Only too few fields are an error; any after the seventh are ignored.
        if (fields.size() < 7) {
            result.problems.push_back({index, "record has " + std::to_string(fields.size()) + " fields, expected 7"});
            continue;
        }
        Question q;
        q.id = fields[0];
        q.content = fields[1];
        // Grade 0 lies outside 1 to 15, so checkQuestion reports an unreadable grade and the
        // record is dropped.
        if (!parseGrade(fields[2], q.grade))
            q.grade = 0;
        for (int i = 0; i < 4; ++i)
            q.answers[i] = fields[3 + i];
        size_t before = result.problems.size();
        // checkAnswers is not run here, so a record with an answer over the length limit is still
        // read.
        checkQuestion(q, index, ids, result.problems);
        if (result.problems.size() == before)
            result.questions.push_back(std::move(q));
    }
    return result;
}

namespace {

// "check A.tsv B.tsv ...": each file alone, then no id or question text in two of them.
int checkFiles(const std::vector<std::string>& files, std::string& err)
{
    bool ok = true;
    // The maps live across all files, and emplace keeps the first owner, so a clash is reported on
    // the later file and names the earlier one.
    std::map<std::string, std::string> idOwner, textOwner; // id or text -> the file that has it
    for (const auto& file : files) {
        std::string text;
        if (!readFile(file, text)) {
            err += file + ": cannot read the file\n";
            ok = false;
            // The remaining files are still checked, so one run reports the problems of all of
            // them.
            continue;
        }
        ParseResult parsed = parseTsv(text);
        reportProblems(file, parsed.problems, err);
        if (parsed.questions.empty()) {
            err += file + ": no questions\n";
            ok = false;
        }
        ok = ok && parsed.ok();
        std::vector<Problem> shared;
        for (size_t i = 0; i < parsed.questions.size(); ++i) {
            const Question& q = parsed.questions[i];
            auto id = idOwner.emplace(q.id, file);
            // parseTsv has already dropped repeats within one file. An owner equal to `file` thus
            // means that the same path was given twice, which is not reported as a clash.
            if (!id.second && id.first->second != file)
                shared.push_back({parsed.sources[i].line, "id \"" + q.id + "\" is also in " + id.first->second});
            auto content = textOwner.emplace(q.content, file);
            if (!content.second && content.first->second != file)
                shared.push_back({parsed.sources[i].line, "question \"" + q.content + "\" is also in " + content.first->second});
        }
        reportProblems(file, shared, err);
        ok = ok && shared.empty();
    }
    return ok ? 0 : 1;
}

} // namespace

// `args` starts with the command, without the program name. Returns 0 on success, 1 when a file
// cannot be read or written or has problems, and 2 for a wrong command line.
int run(const std::vector<std::string>& args, std::string& out, std::string& err)
{
    const std::string usage = "usage: questionpack build IN.tsv OUT.db | check IN.tsv [MORE.tsv...] | dump IN.db [OUT.tsv]\n";
    if (args.size() < 2) {
        err += usage;
        return 2;
    }
    const std::string& command = args[0];
    const std::string& input = args[1];
    if (command == "check")
        return checkFiles(std::vector<std::string>(args.begin() + 1, args.end()), err);
    std::string text;
    // The number of arguments is checked before the input is opened, so a wrong call gets the
    // usage text and not a file error.
    if ((command == "build" && args.size() == 3) || (command == "dump" && (args.size() == 2 || args.size() == 3))) {
        if (!readFile(input, text)) {
            err += input + ": cannot read the file\n";
            return 1;
        }
    } else {
        err += usage;
        return 2;
    }
    if (command == "dump") {
        ParseResult parsed = readQuestionFile(text);
        reportProblems(input, parsed.problems, err);
        if (!parsed.ok())
            return 1;
        std::string tsv = writeTsv(parsed.questions);
        if (args.size() == 3) {
            if (!writeFile(args[2], tsv)) {
                err += args[2] + ": cannot write the file\n";
                return 1;
            }
        } else {
            // The only place that fills `out`; all other messages go to `err`, so dumped text can
            // be redirected cleanly.
            out += tsv;
        }
        return 0;
    }
    ParseResult parsed = parseTsv(text);
    reportProblems(input, parsed.problems, err);
    if (!parsed.ok())
        return 1;
    // A source with nothing but comments has no problems and passes ok(), so it needs this check
    // of its own to keep an empty bank from being built.
    if (parsed.questions.empty()) {
        err += input + ": no questions\n";
        return 1;
    }
    if (!writeFile(args[2], writeQuestionFile(parsed.questions))) {
        err += args[2] + ": cannot write the file\n";
        return 1;
    }
    return 0;
}

} // namespace questionpack
