// Question files as the content service might damage them: the loader must neither crash nor
// file a question outside grades 1 to 15.
#include "data/DataBaseHelper.h"
#include "data/QuestionData.h"
#include "engine/base/Log.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    engine::setLogToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static db::DataBaseHelper database;
    std::string document(reinterpret_cast<const char*>(data), size);
    database.loader->parseDocument(document);
    for (auto& [grade, questions] : database.questionsByLevel) {
        for (auto* question : questions)
            if (question->level != grade || grade < 1 || grade > 15 || question->answers.size() != 4)
                std::abort();
    }
    database.unloadSync();
    return 0;
}
