// XML property lists: reading into Values and writing them back.
// Supported elements: dict, array, key, string, integer, real, true, false (date and data are
// kept as their text). Reading is strict: anything else, or a dict whose keys and values do not
// pair up, is an error, so a damaged file never yields half its content.
#pragma once

#include <string>

#include "engine/base/Value.h"

namespace engine {

class PropertyList {
public:
    // Parses a whole document. On failure returns false, leaves `out` null and sets `error`.
    static bool parse(const char* data, size_t size, Value& out, std::string& error);
    // A complete document with the top-level array or dict; other values are wrapped as they are.
    static std::string serialize(const Value& root);
    // Escapes the five XML special characters, and control characters as character references.
    static std::string escape(const std::string& text);

    // Deeper documents are refused, so that hostile input cannot exhaust the stack.
    static constexpr int MAX_DEPTH = 128;
};

}  // namespace engine
