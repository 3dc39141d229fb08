#include "QuestionPack.h"

#include "engine/base/Base64.h"

#include <rapidxml/rapidxml.hpp>

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace questionpack {

namespace {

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

bool parseGrade(std::string_view field, int& grade)
{
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), grade);
    return ec == std::errc() && end == field.data() + field.size();
}

// The checks shared by both readers.
void checkQuestion(const Question& q, size_t line, std::set<std::string>& ids, std::vector<Problem>& problems)
{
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
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !(out << content) || !out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

void reportProblems(const std::string& file, const std::vector<Problem>& problems, std::string& err)
{
    for (const auto& p : problems)
        err += file + ":" + std::to_string(p.line) + ": " + p.message + "\n";
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = text[i];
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
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

ParseResult parseTsv(std::string_view text)
{
    ParseResult result;
    std::set<std::string> ids;
    size_t lineNumber = 0;
    for (std::string_view line : splitOn(text, '\n')) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        size_t before = result.problems.size();
        auto report = [&](std::string message) { result.problems.push_back({lineNumber, std::move(message)}); };
        if (!isValidUtf8(line)) {
            report("not valid UTF-8");
            continue;
        }
        auto fields = splitOn(line, '\t');
        if (fields.size() != 7) {
            report("expected 7 tab-separated fields, found " + std::to_string(fields.size()));
            continue;
        }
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
        checkQuestion(q, lineNumber, ids, result.problems);
        if (result.problems.size() == before)
            result.questions.push_back(std::move(q));
    }
    return result;
}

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
    for (const auto& q : questions)
        out += "<q>" + engine::Base64::encode(recordOf(q)) + "</q>\n";
    out += "</questions>\n";
    return out;
}

ParseResult readQuestionFile(std::string_view xml)
{
    ParseResult result;
    std::string buffer(xml); // RapidXML parses in place and needs the terminating zero
    rapidxml::xml_document<> doc;
    try {
        doc.parse<0>(buffer.data());
    } catch (const rapidxml::parse_error& e) {
        result.problems.push_back({0, std::string("not well-formed XML: ") + e.what()});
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
        ++index;
        engine::Base64::decode(std::string_view(item->value(), item->value_size()), record);
        auto fields = splitOn(record, '|');
        if (fields.size() < 7) {
            result.problems.push_back({index, "record has " + std::to_string(fields.size()) + " fields, expected 7"});
            continue;
        }
        Question q;
        q.id = fields[0];
        q.content = fields[1];
        if (!parseGrade(fields[2], q.grade))
            q.grade = 0;
        for (int i = 0; i < 4; ++i)
            q.answers[i] = fields[3 + i];
        size_t before = result.problems.size();
        checkQuestion(q, index, ids, result.problems);
        if (result.problems.size() == before)
            result.questions.push_back(std::move(q));
    }
    return result;
}

int run(const std::vector<std::string>& args, std::string& out, std::string& err)
{
    const std::string usage = "usage: questionpack build IN.tsv OUT.db | check IN.tsv | dump IN.db [OUT.tsv]\n";
    if (args.size() < 2) {
        err += usage;
        return 2;
    }
    const std::string& command = args[0];
    const std::string& input = args[1];
    std::string text;
    if ((command == "build" && args.size() == 3) || (command == "check" && args.size() == 2)
        || (command == "dump" && (args.size() == 2 || args.size() == 3))) {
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
            out += tsv;
        }
        return 0;
    }
    ParseResult parsed = parseTsv(text);
    reportProblems(input, parsed.problems, err);
    if (!parsed.ok())
        return 1;
    if (parsed.questions.empty()) {
        err += input + ": no questions\n";
        return 1;
    }
    if (command == "build" && !writeFile(args[2], writeQuestionFile(parsed.questions))) {
        err += args[2] + ": cannot write the file\n";
        return 1;
    }
    return 0;
}

} // namespace questionpack
