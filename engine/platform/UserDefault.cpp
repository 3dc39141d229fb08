/*
 * Keeps the preferences in a map that is filled from the store on first use, changed in memory and
 * written back whole by a flush. The public getters, setters, flush and reload take the mutex,
 * while the private helpers expect it to be held already; since it is not recursive, a helper must
 * not call those methods.
 */
#include "engine/platform/UserDefault.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

UserDefault& UserDefault::shared() {
    // Not deleted, so code that runs during exit can still use it.
    static UserDefault* instance = new UserDefault();  // lives for the whole run
    return *instance;
}

std::string UserDefault::getFilePath() {
    return FileUtils::shared().getWritablePath() + FILE_NAME;
}

void UserDefault::loadIfNeeded() {
    if (loaded_) {
        return;
    }
    // Set before reading, so a failed read is not repeated on every access; only reload tries
    // again.
    loaded_ = true;
    // Fixed at load time: flush writes to this path even if the writable directory changes later.
    path_ = getFilePath();
    if (!FileUtils::shared().readValueMap(path_, values_)) {
        log("UserDefault: the store %s is unreadable; starting with no preferences", path_.c_str());
        values_.clear();
    }
}

// The pointer leads into the map, so use it only under the lock and before the entry is erased or
// the map cleared. A null key is looked up as the empty key.
const Value* UserDefault::find(const char* key) {
    loadIfNeeded();
    auto it = values_.find(key ? key : "");
    return it == values_.end() ? nullptr : &it->second;
}

void UserDefault::set(const char* key, Value value) {
    if (!key) {
        return;
    }
    loadIfNeeded();
    values_[key] = std::move(value);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* value = find(key);
    return value ? value->asInt() : defaultValue;
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    set(key, Value(value));
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* value = find(key);
    return value ? value->asBool() : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    std::lock_guard<std::mutex> lock(mutex_);
    set(key, Value(value));
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* value = find(key);
    return value ? value->asString() : defaultValue;
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    set(key, Value(value));
}

void UserDefault::deleteValueForKey(const char* key) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadIfNeeded();
    values_.erase(key ? key : "");
}

bool UserDefault::flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Without this, a flush before any other access would replace the stored preferences with an
    // empty map.
    loadIfNeeded();
    if (!FileUtils::shared().writeValueMapToFile(values_, path_)) {
        log("UserDefault: could not save the preferences to %s", path_.c_str());
        return false;
    }
    return true;
}

void UserDefault::reload() {
    std::lock_guard<std::mutex> lock(mutex_);
    loaded_ = false;
    values_.clear();
    loadIfNeeded();
}

}  // namespace engine
