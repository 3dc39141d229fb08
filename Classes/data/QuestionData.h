// One question with its four answers, the right one first. Offline practice takes these from
// the question file; offline missions fill `content` and `answers` from the server's messages.
#pragma once

#include "engine/base/Ref.h"

#include <cstdint>
#include <string>
#include <vector>

namespace db {

class QuestionData : public engine::Ref {
public:
    // Autoreleased, like every engine object made by create().
    static QuestionData* create();

    QuestionData() = default;
    ~QuestionData() override;

    std::string questionId;
    // The grade 1 to 15; the record's number is kept in 8 bits, so 258 files under 2.
    uint8_t level = 0;
    std::string content;
    std::vector<std::string> answers;
};

} // namespace db
