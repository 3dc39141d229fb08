#include "base/widget/TextFormat.h"

#include <cstdio>

namespace textformat {

std::string coins(long amount) {
    // Digits of the magnitude; the most negative long has no positive counterpart, so the
    // digits are taken from the unsigned value.
    unsigned long magnitude = amount < 0 ? 0UL - static_cast<unsigned long>(amount) : static_cast<unsigned long>(amount);
    std::string digits = std::to_string(magnitude);
    std::string out;
    const size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, lead);
    for (size_t i = lead; i < digits.size(); i += 3) {
        out += '.';
        out.append(digits, i, 3);
    }
    return amount < 0 ? "-" + out : out;
}

std::string level(int level) { return "LEVEL: " + std::to_string(level); }

std::string missionTime(int seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "00:%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

}  // namespace textformat
