// A small question file for tests: question k is "Question k?" with the right answer "Right k"
// and three wrong ones, in the content tree's format (Base64 records in XML).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/base/Base64.h"

namespace servertest {

inline std::string questionRecord(int k) {
    std::string n = std::to_string(k);
    return "q" + n + "|Question " + n + "?|3|Right " + n + "|Wrong " + n + "a|Wrong " + n + "b|Wrong " + n + "c";
}

inline std::string questionFile(int count) {
    std::string xml = "<questions>\n";
    for (int k = 1; k <= count; ++k) xml += "  <q>" + engine::Base64::encode(questionRecord(k)) + "</q>\n";
    return xml + "</questions>\n";
}

// A fresh content folder holding question/1.db and question/2.db.
inline std::filesystem::path makeContentDir(const std::string& name, int questions = 20) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "question");
    for (int lang : {1, 2}) std::ofstream(dir / "question" / (std::to_string(lang) + ".db")) << questionFile(questions);
    return dir;
}

}  // namespace servertest
