// The one place that reads and writes the fields of a message text. Shared by the client's
// requests and responses, the game server and the tools.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace msocket {

// Separator bytes of a message text, from the outermost level inward.
inline constexpr char SEP_BODY = '\x04';     // head | body
inline constexpr char SEP_SECTION = '\x03';  // sections of a body
inline constexpr char SEP_RECORD = '\x02';   // records of a list
inline constexpr char SEP_FIELD = '\x01';    // fields of a record or section

// Splits as repeated reads up to the separator from a string stream do: consecutive separators
// give empty pieces, a separator at the very end adds no empty last piece, "" gives no pieces.
std::vector<std::string> split(std::string_view text, char separator);

// The piece at index, or "" when there are fewer pieces.
const std::string& pieceAt(const std::vector<std::string>& pieces, size_t index);

// C atoi / atol on a 32-bit target: leading white space skipped, an optional sign, digits up to
// the first non-digit, 0 without digits; values beyond 32 bits saturate as strtol does.
int toInt(std::string_view text);
long toLong(std::string_view text);
// A flag field: true when its number is 1.
bool toFlag(std::string_view text);

// Joins fields with a separator (the writing side of split).
std::string join(const std::vector<std::string>& fields, char separator);

// A text the player typed (chat line, display name), made safe to place between the quotes of
// the JSON envelope: '"' and '\\' get a backslash in front, other control bytes below 0x20 are
// dropped except the separators 0x01-0x04.
std::string escapeUserText(std::string_view text);

}  // namespace msocket
