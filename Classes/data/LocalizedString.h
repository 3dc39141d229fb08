// Every visible text is looked up by key in the current language's texts file (N.localized in
// the writable directory, else among the resources, else the resource 1.localized or
// 2.localized). The entries stay cached until PurgeLocalizedStringCache().
//
// A texts file holds lines like  "KEY" = "value";  A line containing "/*" or "//" is skipped,
// and so is a line without "="; in a value "\n" (backslash, n) is a line break; the first
// entry of a key wins in the cache.
#pragma once

#include <map>
#include <string>

// The value for `key`, or `key` itself when there is no non-empty value. `comment` is ignored.
std::string LocalizedString(const char* key, const char* comment = nullptr);

// Empties the cache; the next lookup reads the file of the language current at that time.
void PurgeLocalizedStringCache();

namespace localized {

// Parses a texts file into `entries` (first entry of a key wins). When `key` is given, returns
// its value of the last occurrence in this text (the value that the first lookup shows).
std::string parseLocalizedText(const std::string& text, std::map<std::string, std::string>& entries,
                               const char* key = nullptr);

// The file LocalizedString would read for a language: a full path, or "" when none exists.
std::string localizedFileFor(int langId);

}  // namespace localized
