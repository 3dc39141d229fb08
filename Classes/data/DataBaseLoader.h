// Reads the current language's question file (N.db in the writable directory) into the
// facade's fifteen grade lists. The file is an XML document whose root's child elements each
// hold one Base64 record "id|question|grade|right|wrong|wrong|wrong".
#pragma once

#include <string>
#include <string_view>

namespace db {

class DataBaseHelper;
class QuestionData;

class DataBaseLoader {
public:
    explicit DataBaseLoader(DataBaseHelper* helper);

    // Appends every question of the file to its grade's list, then shuffles each list. A file
    // that is missing, not well-formed XML or without a root element adds nothing.
    void parse();
    // Parses a whole document held in `document` in place (RapidXML needs it writable and
    // zero-terminated); the benchmark and the fuzz target use it directly.
    void parseDocument(std::string& document);
    // One decoded record; null when it has fewer than seven fields. The caller owns the result.
    QuestionData* __parseItem(std::string_view record);
    void unloadSync();

    // The whole current language's file, or "" when it is missing.
    std::string __loadFile();
    std::string filePath() const;

private:
    DataBaseHelper* helper;
};

} // namespace db
