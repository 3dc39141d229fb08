#include "data/DataBaseLoader.h"

#include "data/ContentLimits.h"
#include "data/DataBaseHelper.h"
#include "data/QuestionData.h"
#include "data/UserData.h"
#include "engine/base/Base64.h"
#include "engine/base/Log.h"
#include "engine/document/QuestionFile.h"
#include "engine/platform/FileUtils.h"
#include "msocket/MessageText.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace db {

namespace {

long long millisSince(std::chrono::steady_clock::time_point start)
{
    auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000000;
}

} // namespace

DataBaseLoader::DataBaseLoader(DataBaseHelper* helper) : helper(helper) {}

std::string DataBaseLoader::filePath() const
{
    return engine::FileUtils::shared().getWritablePath() + std::to_string(qozuser::UserData::shared()->langId) + ".db";
}

std::string DataBaseLoader::__loadFile()
{
    std::string path = filePath();
    engine::log("Load database file name: %s", path.c_str());
    if (!engine::FileUtils::shared().isFileExist(path))
        return "";
    // One sized read: the file is the largest thing the game reads, and its records are decoded
    // in place in this very buffer (std::string keeps it zero-terminated).
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string content;
    if (!in) {
        engine::log("Can not read database file: %s", path.c_str());
        return content;
    }
    const auto size = static_cast<size_t>(in.tellg());
    if (size > contentlimits::QUESTION_FILE_MAX_BYTES) {
        engine::log("Database file %s has %zu bytes, more than the %zu allowed; not read", path.c_str(), size,
                    contentlimits::QUESTION_FILE_MAX_BYTES);
        return content;
    }
    content.resize(size);
    in.seekg(0);
    if (!in.read(content.data(), static_cast<std::streamsize>(content.size()))) {
        engine::log("Can not read database file: %s", path.c_str());
        content.clear();
    }
    return content;
}

QuestionData* DataBaseLoader::makeQuestion(std::string_view record)
{
    std::string_view fields[7];
    if (!engine::document::splitQuestionRecord(record, fields))
        return nullptr;
    auto* question = new QuestionData();
    question->questionId = fields[0];
    question->content = fields[1];
    // The C library's integer parse: leading digits, kept in 8 bits.
    question->level = static_cast<uint8_t>(msocket::toInt(fields[2]));
    question->answers.reserve(4);
    for (size_t i = 3; i < 7; ++i)
        question->answers.emplace_back(fields[i]);
    return question;
}

QuestionData* DataBaseLoader::__parseItem(std::string_view record)
{
    return makeQuestion(record);
}

size_t DataBaseLoader::parseDocument(std::string& document)
{
    std::string why;
    return parseDocument(document, why);
}

size_t DataBaseLoader::parseDocument(std::string& document, std::string& why)
{
    auto& lists = helper->questionsByLevel;
    // The grade lists by the 8-bit grade, so that filing a question needs no hash lookup.
    QuestionList* listOfGrade[256] = {};
    size_t sizeBefore[256] = {};
    for (auto& [grade, list] : lists) {
        listOfGrade[grade] = &list;
        sizeBefore[grade] = list.size();
    }

    // The records are decoded into the front of the file's own buffer, behind the scan (Base64
    // takes four bytes for three), so that buffer is all the text the questions keep.
    std::string& text = helper->questionTexts.emplace_back(std::move(document));
    document.clear();
    char* arena = text.data();
    size_t written = 0;
    size_t filed = 0;
    engine::document::Limits limits;
    limits.maxBytes = contentlimits::QUESTION_FILE_MAX_BYTES;
    const bool scanned = engine::document::scanXmlRecords(text, limits, why, [&](char* value, size_t size) {
        char* record = arena + written;
        const size_t length = engine::Base64::decode(std::string_view(value, size), record);
        std::string_view fields[7];
        if (!engine::document::splitQuestionRecord(std::string_view(record, length), fields))
            return;
        QuestionList* list = listOfGrade[static_cast<uint8_t>(msocket::toInt(fields[2]))];
        if (!list)
            return;
        // Only the seven fields are kept.
        const size_t kept = static_cast<size_t>(fields[6].data() + fields[6].size() - record);
        list->addRecord(record, static_cast<uint32_t>(kept));
        written += kept;
        ++filed;
    });
    if (!scanned) {
        for (auto& [grade, list] : lists)
            list.truncate(sizeBefore[grade]);
        helper->questionTexts.pop_back();
        if (why == "no root element")
            engine::log("Question file has no root element");
        else
            engine::log("Question file not read: %s", why.c_str());
        return 0;
    }
    if (filed == 0)
        helper->questionTexts.pop_back();

    for (uint8_t grade = 1; grade <= DataBaseHelper::LEVEL_COUNT; ++grade)
        lists[grade].shuffle();
    if (filed == 0)
        why = "no usable question";
    return filed;
}

bool DataBaseLoader::isLoadable(std::string document, std::string& why)
{
    DataBaseHelper probe;
    return probe.loader->parseDocument(document, why) > 0;
}

void DataBaseLoader::parse()
{
    auto start = std::chrono::steady_clock::now();
    std::string document = __loadFile();
    std::string why;
    const bool kept = engine::FileUtils::shared().isFileExist(filePath());
    if (parseDocument(document, why) == 0 && kept) {
        // It would fail the same way at every start: the file goes, and the next start finds
        // the language not installed and downloads it again.
        engine::FileUtils::shared().removeFile(filePath());
        engine::log("Question file %s does not load (%s); dropped, to be downloaded again", filePath().c_str(),
                    why.c_str());
    }
    engine::log("Total time to parsing xml data: %lld millis", millisSince(start));
}

void DataBaseLoader::unloadSync()
{
    auto start = std::chrono::steady_clock::now();
    for (uint8_t grade = 1; grade <= DataBaseHelper::LEVEL_COUNT; ++grade)
        helper->questionsByLevel[grade].clear();
    helper->questionTexts.clear();
    engine::log("Total time to unload xml data: %lld millis", millisSince(start));
}

} // namespace db
