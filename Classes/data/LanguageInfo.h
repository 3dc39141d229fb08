// One language that the content service offers, as listed in "lang.pack".
#pragma once

#include <cstdint>
#include <string>

class LanguageInfo {
public:
    int32_t id = 0;
    std::string name;
    // The flag picture's address.
    std::string imageLink;
    // The decimal id followed by ".png", in the writable directory.
    std::string imageFile;
    // The picture download has finished, whichever way.
    bool imageDone = false;
    // The picture file existed when the list was read.
    bool imageExists = false;
};
