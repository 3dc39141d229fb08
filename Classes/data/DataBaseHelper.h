// The question database of offline practice: fifteen lists of questions by grade, filled from
// the current language's question file and drawn from at the grade that helper::LevelHelper
// asks for.
//
// load() parses on a worker thread that this object owns: the next load() and shutdown() join
// it. Between load() and its `done`, nothing else may touch the lists (the start-up flow
// sequences this); get() and unloadSync() run on the main thread.
#pragma once

#include "data/DataBaseLoader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace db {

class QuestionData;

class DataBaseHelper {
public:
    static constexpr int LEVEL_COUNT = 15;

    // Created on first use, never destroyed; shutdown() joins its worker (also run at exit).
    static DataBaseHelper* shared();

    DataBaseHelper();
    ~DataBaseHelper();

    // Runs loadSync() on the worker thread and then `done` on that thread.
    void load(std::function<void()> done);
    void loadSync();
    void unloadSync();
    // A random question of the current grade, or null when the grade has none. It stays owned
    // by its list and is valid until the next unload.
    QuestionData* get();
    // Waits for a running load to finish. Called when the application ends.
    void shutdown();

    // Owned; keys 1 to 15 exist from construction on and are never added or removed.
    std::unordered_map<uint8_t, std::vector<QuestionData*>> questionsByLevel;
    std::unique_ptr<DataBaseLoader> loader;

private:
    std::mutex workerMutex;
    std::thread worker;
};

} // namespace db
