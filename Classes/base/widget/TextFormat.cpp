#include "base/widget/TextFormat.h"

#include <cstdio>

#include "data/LocalizedString.h"

namespace textformat {

std::string coins(long amount) {
    // A language without the text gets the key back: the dot, as before languages had one.
    std::string separator = LocalizedString("NUMBER_GROUP_SEPARATOR");
    if (separator.empty() || separator.size() > 3) separator = ".";
    return coins(amount, separator);
}

std::string coins(long amount, const std::string& separator) {
    // Digits of the magnitude; the most negative long has no positive counterpart, so the
    // digits are taken from the unsigned value.
    unsigned long magnitude = amount < 0 ? 0UL - static_cast<unsigned long>(amount) : static_cast<unsigned long>(amount);
    std::string digits = std::to_string(magnitude);
    std::string out;
    const size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, lead);
    for (size_t i = lead; i < digits.size(); i += 3) {
        out += separator;
        out.append(digits, i, 3);
    }
    return amount < 0 ? "-" + out : out;
}

std::string level(int level) { return LocalizedString("LEVEL_CAPTION") + " " + std::to_string(level); }

std::string missionTime(int seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    // Minutes do not roll over into hours: 3600 gives "00:60:00".
    std::snprintf(text, sizeof text, "00:%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

std::string shortName(const std::string& name, size_t maxCharacters) {
    if (maxCharacters == 0) return {};
    // Walk whole characters; a lead byte announces its length.
    size_t characters = 0, at = 0, cut = std::string::npos;
    while (at < name.size()) {
        const auto lead = static_cast<unsigned char>(name[at]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || at + length > name.size()) break;
        bool whole = true;
        for (size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(name[at + i]) & 0xC0) != 0x80) whole = false;
        if (!whole) break;
        // Remembers where the last allowed character starts, since "…" takes its place if the name
        // proves too long. With a limit of 5, "Abcdefg" becomes "Abcd…", while "Abcde" stays
        // whole.
        if (characters + 1 == maxCharacters) cut = at;
        ++characters;
        at += length;
        if (characters > maxCharacters) {
            std::string kept = name.substr(0, cut);
            while (!kept.empty() && kept.back() == ' ') kept.pop_back();
            return kept + "\u2026";
        }
    }
    return name.substr(0, at);
}

}  // namespace textformat
