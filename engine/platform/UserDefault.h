// The player's preferences: integer, boolean and text values by key, kept in memory and written
// by flush() to "UserDefault.xml" (a property-list dictionary) in the writable directory.
// A store file that cannot be read is logged and treated as empty; it stays as it is until the
// next flush replaces it. Thread-safe.
#pragma once

#include <mutex>
#include <string>

#include "engine/base/Value.h"

namespace engine {

class UserDefault {
public:
    static constexpr const char* FILE_NAME = "UserDefault.xml";

    static UserDefault& shared();

    int getIntegerForKey(const char* key, int defaultValue = 0);
    void setIntegerForKey(const char* key, int value);
    bool getBoolForKey(const char* key, bool defaultValue = false);
    void setBoolForKey(const char* key, bool value);
    std::string getStringForKey(const char* key, const std::string& defaultValue = "");
    void setStringForKey(const char* key, const std::string& value);
    void deleteValueForKey(const char* key);

    // Writes every value; false (and a log line) when the file could not be written.
    bool flush();
    // Forgets unflushed changes and re-reads the store of the current writable directory.
    void reload();
    std::string getFilePath();

private:
    UserDefault() = default;
    void loadIfNeeded();
    const Value* find(const char* key);
    void set(const char* key, Value value);

    std::mutex mutex_;
    bool loaded_ = false;
    std::string path_;
    ValueMap values_;
};

}  // namespace engine
