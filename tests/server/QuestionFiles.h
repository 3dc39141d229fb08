// A small question file for tests: question k is "Question k?" with the right answer "Right k"
// and three wrong ones, in the content tree's format (Base64 records in XML). The served practice
// bank and the private match bank of one test use different k, so no question is in both.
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

inline std::string questionFile(int count, int first = 1) {
    std::string xml = "<questions>\n";
    for (int k = first; k < first + count; ++k) xml += "  <q>" + engine::Base64::encode(questionRecord(k)) + "</q>\n";
    return xml + "</questions>\n";
}

// Questions of the served practice bank start here; the match bank's at 1.
constexpr int PRACTICE_QUESTIONS_FROM = 1001;

// A fresh folder holding question/1.db and question/2.db (a served content tree or a match bank).
inline std::filesystem::path makeContentDir(const std::string& name, int questions = 20, int first = 1) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "question");
    for (int lang : {1, 2}) std::ofstream(dir / "question" / (std::to_string(lang) + ".db")) << questionFile(questions, first);
    return dir;
}

}  // namespace servertest
