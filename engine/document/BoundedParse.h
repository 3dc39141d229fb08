// Parsing of outside documents (JSON and XML) with a size limit checked before the parse and a
// nesting limit, so that a hostile or damaged document gives an error text, never a stack
// overflow or a memory blow-up. RapidJSON runs with its iterative parser; RapidXML recurses
// once per open element, so its input is pre-scanned for depth the way RapidXML reads it
// (comments, CDATA, processing instructions, DOCTYPE and quoted attribute values are skipped).
//
// This library needs nothing but the two header-only parsers: the game server and the sandbox
// link it without the engine's SDL and libcurl.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <rapidjson/document.h>
#include <rapidxml/rapidxml.hpp>

namespace engine::document {

// What a caller accepts: at most maxBytes of input, at most maxDepth open objects/arrays
// (JSON) or elements (XML). Our own documents nest a few levels; layouts about a hundred.
struct Limits {
    static constexpr size_t DEFAULT_MAX_BYTES = 8u << 20;
    static constexpr int DEFAULT_MAX_DEPTH = 256;

    size_t maxBytes = DEFAULT_MAX_BYTES;
    int maxDepth = DEFAULT_MAX_DEPTH;
};

// The error text of a document nested more than `allowed` levels deep.
std::string depthRefusal(int allowed);

// The deepest nesting of arrays and objects in JSON text (brackets inside strings do not count).
// Counting stops once it passes `stopAbove`, so a hostile text costs one pass.
int jsonDepth(std::string_view text, int stopAbove);

// The deepest nesting of elements in XML text as RapidXML would open them. Stops at a zero byte
// (RapidXML's end of text) and once the depth passes `stopAbove`.
int xmlDepth(std::string_view text, int stopAbove);

// Parses `text` into `document` with the iterative parser (default flags otherwise). False,
// with `error` saying why, when the text is too long, nested too deeply or not valid JSON.
bool parseJson(rapidjson::Document& document, std::string_view text, const Limits& limits, std::string& error);

// Whether an XML text is within the limits; `error` says why not.
bool checkXml(std::string_view text, const Limits& limits, std::string& error);

// Checks a zero-terminated XML text of `size` bytes (the zero not counted) against the limits
// and then parses it in place with RapidXML's `Flags`. False, with `error`, on refusal or a
// parse error (RapidXML's text and the offset).
template <int Flags>
bool parseXml(rapidxml::xml_document<>& document, char* text, size_t size, const Limits& limits,
              std::string& error) {
    if (!checkXml(std::string_view(text, size), limits, error))
        return false;
    try {
        document.parse<Flags>(text);
    } catch (const rapidxml::parse_error& failure) {
        error = std::string("not well-formed XML: ") + failure.what() + " at offset " +
                std::to_string(failure.where<char>() - text);
        return false;
    }
    return true;
}

}  // namespace engine::document
