/*
 * Creates questions that the autorelease pool releases unless someone retains them.
 */
#include "data/QuestionData.h"

namespace db {

QuestionData* QuestionData::create()
{
    auto* question = new QuestionData();
    question->autorelease();
    return question;
}

QuestionData::~QuestionData() = default;

} // namespace db
