#include "data/DataBaseHelper.h"

#include "data/LevelHelper.h"
#include "data/QuestionData.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace db {

DataBaseHelper* DataBaseHelper::shared()
{
    static DataBaseHelper* instance = [] {
        // A load still running at exit is joined. The director is made first so that it
        // outlives the join: a load's `done` hands work to the main thread through it.
        engine::Director::shared();
        std::atexit([] { DataBaseHelper::shared()->shutdown(); });
        return new DataBaseHelper();
    }();
    return instance;
}

DataBaseHelper::DataBaseHelper() : loader(std::make_unique<DataBaseLoader>(this))
{
    // Indexing creates the empty list. The loader files questions only under keys that exist, so a
    // record of grade 0 or 16 is dropped.
    for (uint8_t grade = 1; grade <= LEVEL_COUNT; ++grade)
        questionsByLevel[grade];
}

DataBaseHelper::~DataBaseHelper()
{
    shutdown();
    // The lists go before the texts they point into.
    questionsByLevel.clear();
}

void DataBaseHelper::load(std::function<void()> done)
{
    std::lock_guard<std::mutex> lock(workerMutex);
    if (worker.joinable()) {
        if (worker.get_id() == std::this_thread::get_id()) {
            // Asked from the previous load's own `done`: it cannot join itself, so it loads here.
            loadSync();
            if (done)
                done();
            return;
        }
        // A finished thread stays joinable until joined, and assigning over a joinable std::thread
        // terminates the program.
        worker.join();
    }
    worker = std::thread([this, done = std::move(done)] {
        loadSync();
        if (done)
            done();
        else
            engine::log("DataBaseHelper::load finished without a done callback");
    });
}

void DataBaseHelper::loadSync()
{
    // Parsing appends, so loading twice without unloadSync() in between leaves every question in
    // the lists twice.
    loader->parse();
}

void DataBaseHelper::unloadSync()
{
    loader->unloadSync();
}

void DataBaseHelper::shutdown()
{
    std::lock_guard<std::mutex> lock(workerMutex);
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
        worker.join();
}

QuestionData* DataBaseHelper::get()
{
    unsigned grade = static_cast<unsigned>(helper::LevelHelper::shared()->getLevel());
    engine::log("get Question at level: %u", grade);
    auto list = questionsByLevel.find(static_cast<uint8_t>(grade));
    if (list == questionsByLevel.end()) {
        engine::log("get question map out of range");
        auto& first = questionsByLevel[1];
        return first.empty() ? nullptr : first[static_cast<size_t>(lrand48()) % first.size()];
    }
    auto& questions = list->second;
    engine::log("num of question at level: %u is %zd", grade, static_cast<ssize_t>(questions.size()));
    int position = -1;
    QuestionData* result = nullptr;
    if (!questions.empty()) {
        position = static_cast<int>(static_cast<size_t>(lrand48()) % questions.size());
        result = questions[static_cast<size_t>(position)];
    }
    engine::log("Question at index %d in total: %ld", position, static_cast<long>(questions.size()));
    return result;
}

QuestionList::~QuestionList()
{
    clear();
}

QuestionData* QuestionList::operator[](size_t index) const
{
    if (built.empty())
        built.assign(slots.size(), nullptr);
    QuestionData*& question = built[index];
    if (!question) {
        const Slot& slot = slots[index];
        // Only records of seven fields or more are kept, so the build cannot fail.
        question = DataBaseLoader::makeQuestion(std::string_view(slot.record, slot.size));
    }
    return question;
}

void QuestionList::push_back(QuestionData* question)
{
    if (built.empty())
        built.assign(slots.size(), nullptr);
    slots.push_back({nullptr, 0});
    built.push_back(question);
}

void QuestionList::addRecord(const char* record, uint32_t size)
{
    slots.push_back({record, size});
    if (!built.empty())
        built.push_back(nullptr);
}

void QuestionList::truncate(size_t count)
{
    if (count >= slots.size())
        return;
    slots.resize(count);
    if (built.size() > count) {
        for (size_t i = count; i < built.size(); ++i)
            if (built[i])
                built[i]->release();
        built.resize(count);
    }
}

void QuestionList::clear()
{
    truncate(0);
    slots.shrink_to_fit();
    built.clear();
    built.shrink_to_fit();
}

void QuestionList::shuffle()
{
    for (size_t i = 1; i < slots.size(); ++i) {
        size_t j = static_cast<size_t>(lrand48()) % (i + 1);
        std::swap(slots[i], slots[j]);
        if (!built.empty())
            std::swap(built[i], built[j]);
    }
}

} // namespace db
