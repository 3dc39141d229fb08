#include "data/DataBaseLoader.h"

#include "data/ContentLimits.h"
#include "data/DataBaseHelper.h"
#include "data/QuestionData.h"
#include "data/UserData.h"
#include "engine/base/Base64.h"
#include "engine/base/Log.h"
#include "engine/document/BoundedParse.h"
#include "engine/platform/FileUtils.h"
#include "msocket/MessageText.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>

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
    // One sized read: the file is the largest thing the game reads, and it is parsed in place
    // in this very buffer (std::string keeps it zero-terminated).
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

QuestionData* DataBaseLoader::__parseItem(std::string_view record)
{
    std::string_view fields[7];
    size_t count = 0;
    size_t start = 0;
    while (count < 7) {
        size_t end = record.find('|', start);
        fields[count++] = record.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (count < 7)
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

size_t DataBaseLoader::parseDocument(std::string& document)
{
    std::string why;
    return parseDocument(document, why);
}

size_t DataBaseLoader::parseDocument(std::string& document, std::string& why)
{
    // Element texts are kept in place as RapidXML's defaults keep them; only the separate text
    // nodes are not built: the loader visits child elements alone, and those nodes were half of
    // the parsed tree's memory.
    rapidxml::xml_document<> doc;
    engine::document::Limits limits;
    limits.maxBytes = contentlimits::QUESTION_FILE_MAX_BYTES;
    if (!engine::document::parseXml<rapidxml::parse_no_data_nodes>(doc, document.data(), document.size(), limits,
                                                                    why)) {
        engine::log("Question file not read: %s", why.c_str());
        return 0;
    }
    rapidxml::xml_node<>* root = doc.first_node();
    if (!root) {
        why = "no root element";
        engine::log("Question file has no root element");
        return 0;
    }
    size_t filed = 0;
    auto& lists = helper->questionsByLevel;
    // The grade lists by the 8-bit grade, so that filing a question needs no hash lookup.
    std::vector<QuestionData*>* listOfGrade[256] = {};
    for (auto& [grade, list] : lists)
        listOfGrade[grade] = &list;

    // Each record is decoded into one scratch buffer that only grows and is never zero-filled.
    std::unique_ptr<char[]> scratch;
    size_t scratchSize = 0;
    for (auto* item = root->first_node(); item; item = item->next_sibling()) {
        size_t needed = engine::Base64::maxDecodedSize(item->value_size());
        if (needed > scratchSize) {
            scratchSize = std::max(needed, scratchSize * 2);
            scratch.reset(new char[scratchSize]);
        }
        size_t length = engine::Base64::decode(std::string_view(item->value(), item->value_size()), scratch.get());
        QuestionData* question = __parseItem(std::string_view(scratch.get(), length));
        if (!question)
            continue;
        if (!listOfGrade[question->level]) {
            question->release();
            continue;
        }
        listOfGrade[question->level]->push_back(question);
        ++filed;
    }

    for (uint8_t grade = 1; grade <= DataBaseHelper::LEVEL_COUNT; ++grade) {
        auto& list = lists[grade];
        for (size_t i = 1; i < list.size(); ++i) {
            size_t j = static_cast<size_t>(lrand48()) % (i + 1);
            std::swap(list[i], list[j]);
        }
    }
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
    for (uint8_t grade = 1; grade <= DataBaseHelper::LEVEL_COUNT; ++grade) {
        auto& list = helper->questionsByLevel[grade];
        for (QuestionData* question : list)
            question->release();
        list.clear();
    }
    engine::log("Total time to unload xml data: %lld millis", millisSince(start));
}

} // namespace db
