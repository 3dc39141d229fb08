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
    // that is missing, too large, nested too deeply, not well-formed XML, without a root element
    // or without a single usable question adds nothing; such a kept file is removed, so that the
    // next start downloads it again.
    void parse();
    // Files the questions of a whole document; the benchmark and the fuzz target use it
    // directly. The text is taken over (`document` is left empty): the records are decoded into
    // its front and the loaded questions point there. The number of questions filed; `why` says
    // what was wrong when it is 0.
    size_t parseDocument(std::string& document);
    size_t parseDocument(std::string& document, std::string& why);
    // Whether a downloaded question file may replace the kept one: it gives questions.
    static bool isLoadable(std::string document, std::string& why);
    // One decoded record; null when it has fewer than seven fields. The caller owns the result.
    QuestionData* __parseItem(std::string_view record);
    static QuestionData* makeQuestion(std::string_view record);
    void unloadSync();

    // The whole current language's file, or "" when it is missing.
    std::string __loadFile();
    std::string filePath() const;

private:
    DataBaseHelper* helper;
};

} // namespace db
