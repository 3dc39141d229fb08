/*
 * Keeps the practice questions in one list per grade, fills the lists through the loader and draws
 * random questions from them. load() runs the parse on a single worker thread, and a later load()
 * or shutdown() joins that thread. The mutex guards only the thread handle, not the lists, so a
 * caller has to wait for `done` before drawing.
 */
#include "data/DataBaseHelper.h"

#include "data/LevelHelper.h"
#include "data/QuestionData.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <cstdlib>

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
    // Joined first, since a running load is still appending to the lists released below.
    shutdown();
    for (auto& entry : questionsByLevel)
        for (QuestionData* question : entry.second)
            question->release();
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
    // The key is 8 bits wide: grade 16 finds no list and falls back to grade 1.
    auto list = questionsByLevel.find(static_cast<uint8_t>(grade));
    if (list == questionsByLevel.end()) {
        engine::log("get question map out of range");
        auto& first = questionsByLevel[1];
        return first.empty() ? nullptr : first[static_cast<size_t>(lrand48()) % first.size()];
    }
    auto& questions = list->second;
    engine::log("num of question at level: %u is %zd", grade, static_cast<ssize_t>(questions.size()));
    QuestionData* result = questions.empty() ? nullptr : questions[static_cast<size_t>(lrand48()) % questions.size()];
    int position = -1;
    // The search serves only the log line below; -1 there means that the list was empty.
    if (result)
        position = static_cast<int>(std::find(questions.begin(), questions.end(), result) - questions.begin());
    engine::log("Question at index %d in total: %ld", position, static_cast<long>(questions.size()));
    return result;
}

} // namespace db
