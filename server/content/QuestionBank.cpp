#include "server/content/QuestionBank.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/base/Base64.h"
#include "engine/document/BoundedParse.h"

namespace server {
namespace {

// Our banks are a few hundred kB; anything far beyond that is not a question file of ours.
constexpr size_t QUESTION_FILE_MAX_BYTES = 32u << 20;

// Message texts use the bytes 0x01-0x04 as separators; a question must never carry them.
std::string withoutSeparators(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c >= '\x01' && c <= '\x04'; }), text.end());
    return text;
}

bool parseRecord(const std::string& record, Question& out) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t bar = record.find('|', start);
        fields.push_back(record.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    if (fields.size() < 7) return false;
    out.id = fields[0];
    out.content = withoutSeparators(fields[1]);
    out.level = std::atoi(fields[2].c_str());
    out.answers.clear();
    for (int i = 3; i < 7; ++i) out.answers.push_back(withoutSeparators(fields[i]));
    return !out.content.empty();
}

}  // namespace

QuestionBank::QuestionBank(std::string contentDir) : contentDir_(std::move(contentDir)) {}

std::vector<Question> QuestionBank::parseQuestionFile(std::string xml) {
    std::vector<Question> questions;
    const size_t size = xml.size();
    xml.push_back('\0');  // RapidXML parses a zero-terminated copy in place
    rapidxml::xml_document<> document;
    engine::document::Limits limits;
    limits.maxBytes = QUESTION_FILE_MAX_BYTES;
    std::string why;
    if (!engine::document::parseXml<0>(document, xml.data(), size, limits, why)) {
        engine::log("questions: not a question file (%s)", why.c_str());
        return questions;
    }
    rapidxml::xml_node<>* root = document.first_node();
    if (!root) {
        engine::log("questions: the question file has no root element");
        return questions;
    }
    int skipped = 0;
    for (rapidxml::xml_node<>* item = root->first_node(); item; item = item->next_sibling()) {
        // Decoded as the game does: a damaged record keeps its readable part, which then has to
        // pass the same field checks as any other record.
        std::string record = engine::Base64::decode(std::string_view(item->value(), item->value_size()));
        Question q;
        if (parseRecord(record, q)) questions.push_back(std::move(q));
        else ++skipped;
    }
    if (skipped) engine::log("questions: skipped %d unreadable records", skipped);
    return questions;
}

const std::vector<Question>& QuestionBank::questionsFor(int langId) {
    auto it = byLanguage_.find(langId);
    if (it != byLanguage_.end()) return it->second;
    std::vector<Question> loaded;
    if (langId > 0) {
        std::string path = contentDir_ + "/question/" + std::to_string(langId) + ".db";
        std::error_code sizeError;
        const auto size = std::filesystem::file_size(path, sizeError);
        std::ifstream in(path, std::ios::binary);
        if (!sizeError && size > QUESTION_FILE_MAX_BYTES) {
            engine::log("questions: %s has %ju bytes, more than a question file may; not read", path.c_str(),
                        static_cast<uintmax_t>(size));
        } else if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            loaded = parseQuestionFile(text.str());
            engine::log("questions: %zu questions for language %d from %s", loaded.size(), langId, path.c_str());
        } else {
            engine::log("questions: no question file %s", path.c_str());
        }
    }
    return byLanguage_.emplace(langId, std::move(loaded)).first->second;
}

size_t QuestionBank::questionCount(int langId) {
    std::lock_guard lock(mutex_);
    return questionsFor(langId).size();
}

std::vector<Question> QuestionBank::draw(int langId, int count, std::mt19937& random) {
    std::lock_guard lock(mutex_);
    const std::vector<Question>* pool = &questionsFor(langId);
    for (int fallback : {2, 1})
        if (pool->empty()) pool = &questionsFor(fallback);
    std::vector<Question> drawn;
    if (pool->empty() || count <= 0) return drawn;
    // A game asks for a few questions out of thousands: distinct picks by drawing again on a
    // repeat, without shuffling the whole bank each time.
    std::uniform_int_distribution<size_t> pick(0, pool->size() - 1);
    std::vector<size_t> chosen;
    for (int i = 0; i < count; ++i) {
        size_t index = pick(random);
        bool fresh = chosen.size() < pool->size();
        while (fresh && std::find(chosen.begin(), chosen.end(), index) != chosen.end()) index = pick(random);
        if (chosen.size() >= pool->size()) chosen.clear();  // every question used: start over
        chosen.push_back(index);
        drawn.push_back((*pool)[index]);
    }
    return drawn;
}

}  // namespace server
