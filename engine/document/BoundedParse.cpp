/*
 * Refuses JSON and XML text that is too large or too deeply nested before a document tree is built
 * from it. Both entry points compare the byte count first, which costs nothing, and then scan the
 * text once for its depth without allocating. Only the JSON path goes on to parse; the XML path
 * stops after the limits, so its success says nothing about well-formed markup. A refusal returns
 * false with the reason in `error`, which success leaves untouched.
 */
#include "engine/document/BoundedParse.h"

#include <algorithm>

#include <rapidjson/error/en.h>

namespace engine::document {

namespace {

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The position just past the first `terminator` at or after `from`, or the end.
size_t skipPast(std::string_view text, size_t from, std::string_view terminator) {
    const size_t at = text.find(terminator, from);
    return at == std::string_view::npos ? text.size() : at + terminator.size();
}

// `at` must not exceed the text's size, or substr throws. A tail shorter than the prefix simply
// compares unequal.
bool startsWith(std::string_view text, size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

std::string refusedSize(size_t size, size_t allowed) {
    return "a document of " + std::to_string(size) + " bytes, more than the " + std::to_string(allowed) + " allowed";
}


}  // namespace

std::string depthRefusal(int allowed) {
    return "nested more than " + std::to_string(allowed) + " levels deep";
}

// Counts open brackets outside strings. The scan ends at the first one beyond `stopAbove`, so a
// result over the limit means "too deep", not the full depth: "[[[[" with a limit of 2 gives 3.
int jsonDepth(std::string_view text, int stopAbove) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The escaped character is skipped unseen, so \" does not end the string and brackets
            // after it stay text.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
            if (deepest > stopAbove)
                return deepest;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

int xmlDepth(std::string_view text, int stopAbove) {
    const size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    int depth = 0;
    int deepest = 0;
    // Without a '<', `i` is npos, which is larger than the size, so the loop is skipped and the
    // depth is 0.
    size_t i = text.find('<');
    while (i < text.size()) {
        const size_t next = i + 1;
        // The character after '<' picks the case; only "<!" needs a longer look (a tag costs no
        // string compares).
        const char kind = next < text.size() ? text[next] : '\0';
        if (kind == '/') {
            // Any closing tag closes the open element, as RapidXML reads it without validation.
            depth = std::max(depth - 1, 0);
            i = skipPast(text, next, ">");
        } else if (kind == '?') {
            i = skipPast(text, next, "?>");
        } else if (kind == '!' && startsWith(text, next, "!--")) {
            // The search starts after the opening dashes, so they cannot serve as the closing
            // ones: "<!-->" is still an open comment.
            i = skipPast(text, next + 3, "-->");
        } else if (kind == '!' && startsWith(text, next, "![CDATA[")) {
            i = skipPast(text, next + 8, "]]>");
        } else if (kind == '!' && startsWith(text, next, "!DOCTYPE") && next + 8 < text.size() && isXmlSpace(text[next + 8])) {
            // Up to the '>' outside the internal subset's brackets.
            size_t at = next + 9;
            // In <!DOCTYPE a [<!ENTITY b "c">]> the first '>' lies inside the brackets and is
            // passed over; the second ends the declaration.
            int brackets = 0;
            while (at < text.size() && (text[at] != '>' || brackets > 0)) {
                if (text[at] == '[')
                    ++brackets;
                else if (text[at] == ']' && brackets > 0)
                    --brackets;
                ++at;
            }
            i = at + 1;
        } else if (kind == '!') {
            i = skipPast(text, next, ">");
        } else {
            // Counted before the end of the tag is known, so an empty element is a level too:
            // <a><b/></a> has depth 2.
            deepest = std::max(deepest, ++depth);
            if (deepest > stopAbove)
                return deepest;
            // The start tag ends at the first '>' outside a quoted attribute value; "/>" opens
            // nothing.
            size_t at = next;
            char quote = 0;
            char last = 0;
            for (; at < text.size(); ++at) {
                const char c = text[at];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
                // Quoted characters are never remembered, so the slash in <a b="/"> does not make
                // the element empty, while the one in <a b="c"/> does.
                last = quote ? 0 : c;
            }
            if (at < text.size() && last == '/')
                --depth;
            i = at + 1;
        }
        if (i >= text.size())
            break;
        i = text.find('<', i);
    }
    return deepest;
}

bool parseJson(rapidjson::Document& document, std::string_view text, const Limits& limits, std::string& error) {
    if (text.size() > limits.maxBytes) {
        error = refusedSize(text.size(), limits.maxBytes);
        return false;
    }
    if (jsonDepth(text, limits.maxDepth) > limits.maxDepth) {
        error = depthRefusal(limits.maxDepth);
        return false;
    }
    // The iterative flag makes RapidJSON keep its parse state on its own stack instead of
    // recursing. The explicit length matters because a string_view need not end in a zero.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError()) {
        error = std::string("not valid JSON at offset ") + std::to_string(document.GetErrorOffset()) + ": " +
                rapidjson::GetParseError_En(document.GetParseError());
        return false;
    }
    return true;
}

bool checkXml(std::string_view text, const Limits& limits, std::string& error) {
    if (text.size() > limits.maxBytes) {
        error = refusedSize(text.size(), limits.maxBytes);
        return false;
    }
    if (xmlDepth(text, limits.maxDepth) > limits.maxDepth) {
        error = depthRefusal(limits.maxDepth);
        return false;
    }
    return true;
}

}  // namespace engine::document
