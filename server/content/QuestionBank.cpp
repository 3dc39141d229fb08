#include "server/content/QuestionBank.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/base/Base64.h"
#include "engine/document/QuestionFile.h"

namespace server {
namespace {

// Our banks are a few hundred kB; anything far beyond that is not a question file of ours.
constexpr size_t QUESTION_FILE_MAX_BYTES = 32u << 20;

// Message texts use the bytes 0x01-0x04 as separators; a question must never carry them.
std::string withoutSeparators(std::string_view field) {
    std::string text(field);
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c >= '\x01' && c <= '\x04'; }), text.end());
    return text;
}

bool isSeparator(char c) {
    return c >= '\x01' && c <= '\x04';
}

// A record is usable when it has seven fields and a question left once separators are taken out.
bool usable(const std::string_view (&fields)[7]) {
    return std::any_of(fields[1].begin(), fields[1].end(), [](char c) { return !isSeparator(c); });
}

}  // namespace

QuestionBank::QuestionBank(std::string contentDir) : contentDir_(std::move(contentDir)) {}

Question QuestionBank::Records::question(size_t index) const {
    const Slot& slot = slots[index];
    std::string_view fields[7];
    engine::document::splitQuestionRecord(std::string_view(text).substr(slot.offset, slot.size), fields);
    Question q;
    q.id = std::string(fields[0]);
    q.content = withoutSeparators(fields[1]);
    q.level = std::atoi(std::string(fields[2]).c_str());
    q.answers.reserve(4);
    for (int i = 3; i < 7; ++i) q.answers.push_back(withoutSeparators(fields[i]));
    return q;
}

QuestionBank::Records QuestionBank::readRecords(std::string xml) {
    Records records;
    records.text = std::move(xml);
    engine::document::Limits limits;
    limits.maxBytes = QUESTION_FILE_MAX_BYTES;
    std::string why;
    char* arena = records.text.data();
    size_t written = 0;
    int skipped = 0;
    // Decoded as the game does, into the front of the file's own buffer: a damaged record keeps
    // its readable part, which then has to pass the same field checks as any other record.
    const bool scanned = engine::document::scanXmlRecords(records.text, limits, why, [&](char* value, size_t size) {
        char* record = arena + written;
        const size_t length = engine::Base64::decode(std::string_view(value, size), record);
        std::string_view fields[7];
        if (!engine::document::splitQuestionRecord(std::string_view(record, length), fields) || !usable(fields)) {
            ++skipped;
            return;
        }
        const size_t kept = static_cast<size_t>(fields[6].data() + fields[6].size() - record);
        records.slots.push_back({static_cast<uint32_t>(written), static_cast<uint32_t>(kept)});
        written += kept;
    });
    if (!scanned) {
        if (why == "no root element")
            engine::log("questions: the question file has no root element");
        else
            engine::log("questions: not a question file (%s)", why.c_str());
        return Records{};
    }
    if (skipped) engine::log("questions: skipped %d unreadable records", skipped);
    records.text.resize(written);
    records.text.shrink_to_fit();
    records.slots.shrink_to_fit();
    return records;
}

std::vector<Question> QuestionBank::parseQuestionFile(std::string xml) {
    const Records records = readRecords(std::move(xml));
    std::vector<Question> questions;
    questions.reserve(records.slots.size());
    for (size_t i = 0; i < records.slots.size(); ++i) questions.push_back(records.question(i));
    return questions;
}

const QuestionBank::Records& QuestionBank::questionsFor(int langId) {
    auto it = byLanguage_.find(langId);
    if (it != byLanguage_.end()) return it->second;
    Records loaded;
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
            loaded = readRecords(text.str());
            engine::log("questions: %zu questions for language %d from %s", loaded.slots.size(), langId, path.c_str());
        } else {
            engine::log("questions: no question file %s", path.c_str());
        }
    }
    return byLanguage_.emplace(langId, std::move(loaded)).first->second;
}

size_t QuestionBank::questionCount(int langId) {
    std::lock_guard lock(mutex_);
    return questionsFor(langId).slots.size();
}

std::vector<Question> QuestionBank::draw(int langId, int count, std::mt19937& random) {
    std::lock_guard lock(mutex_);
    const Records* pool = &questionsFor(langId);
    for (int fallback : {2, 1})
        if (pool->slots.empty()) pool = &questionsFor(fallback);
    std::vector<Question> drawn;
    const size_t poolSize = pool->slots.size();
    if (poolSize == 0 || count <= 0) return drawn;
    // A game asks for a few questions out of thousands: distinct picks by drawing again on a
    // repeat, without shuffling the whole bank each time.
    std::uniform_int_distribution<size_t> pick(0, poolSize - 1);
    std::vector<size_t> chosen;
    for (int i = 0; i < count; ++i) {
        size_t index = pick(random);
        bool fresh = chosen.size() < poolSize;
        while (fresh && std::find(chosen.begin(), chosen.end(), index) != chosen.end()) index = pick(random);
        if (chosen.size() >= poolSize) chosen.clear();  // every question used: start over
        chosen.push_back(index);
        drawn.push_back(pool->question(index));
    }
    return drawn;
}

}  // namespace server
