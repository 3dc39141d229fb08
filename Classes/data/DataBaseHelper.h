// The question database of offline practice: fifteen lists of questions by grade, filled from
// the current language's question file and drawn from at the grade that helper::LevelHelper
// asks for.
//
// load() parses on a worker thread that this object owns: the next load() and shutdown() join
// it. Between load() and its `done`, nothing else may touch the lists (the start-up flow
// sequences this); get() and unloadSync() run on the main thread.
#pragma once

#include "data/DataBaseLoader.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace db {

class QuestionData;

// One grade's questions. A loaded question is kept as the place of its decoded record in the
// text its load decoded into (16 bytes beside the record itself); its QuestionData is built the
// first time it is asked for and then owned by the list, like a question added with push_back,
// until clear(). Not safe to use from two threads at once.
class QuestionList {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QuestionData*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = QuestionData*;

        iterator(const QuestionList* list, size_t index) : list(list), index(index) {}
        QuestionData* operator*() const { return (*list)[index]; }
        iterator& operator++() { ++index; return *this; }
        iterator operator++(int) { iterator before = *this; ++index; return before; }
        bool operator==(const iterator& other) const { return index == other.index && list == other.list; }
        bool operator!=(const iterator& other) const { return !(*this == other); }
        difference_type operator-(const iterator& other) const
        {
            return static_cast<difference_type>(index) - static_cast<difference_type>(other.index);
        }

    private:
        const QuestionList* list;
        size_t index;
    };

    QuestionList() = default;
    QuestionList(const QuestionList&) = delete;
    QuestionList& operator=(const QuestionList&) = delete;
    ~QuestionList();

    size_t size() const { return slots.size(); }
    bool empty() const { return slots.empty(); }
    // The question at `index` (< size()), built on first use; owned by the list.
    QuestionData* operator[](size_t index) const;
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, slots.size()); }
    // Takes over one reference of `question`.
    void push_back(QuestionData* question);
    void clear();

    // A decoded record "id|question|grade|right|wrong|wrong|wrong" kept elsewhere for as long as
    // the list holds it.
    void addRecord(const char* record, uint32_t size);
    // Drops the questions from `count` on (a load that failed takes back what it added).
    void truncate(size_t count);
    // Shuffles the whole list with lrand48().
    void shuffle();

private:
    struct Slot {
        const char* record;
        uint32_t size;
    };
    std::vector<Slot> slots;
    // Sized like `slots` once any question is built or added; null where none is built yet.
    mutable std::vector<QuestionData*> built;
};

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
    std::unordered_map<uint8_t, QuestionList> questionsByLevel;
    std::unique_ptr<DataBaseLoader> loader;

private:
    friend class DataBaseLoader;
    // The text of each load: the file's buffer with its records decoded into its front, which
    // the lists' loaded questions point into. Freed by unloadSync(), after the lists.
    std::deque<std::string> questionTexts;

    std::mutex workerMutex;
    std::thread worker;
};

} // namespace db
