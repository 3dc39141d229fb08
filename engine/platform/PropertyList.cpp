#include "engine/platform/PropertyList.h"

#include "engine/document/BoundedParse.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <rapidxml/rapidxml.hpp>
#include <vector>

namespace engine {
namespace {

using XmlNode = rapidxml::xml_node<char>;

// Thrown from any depth of the recursive readers and caught in parse, so no reader has to pass an
// error code back up.
struct ParseFailure {
    std::string reason;
};

// Copies by explicit length, so the result does not depend on a terminator and outlives the parse
// buffer.
std::string nameOf(const XmlNode* node) {
    return std::string(node->name(), node->name_size());
}

// An element without text gives an empty string, which is valid for a string but refused by
// readInteger and readReal.
std::string textOf(const XmlNode* node) {
    return std::string(node->value(), node->value_size());
}

// Skips text and other non-element nodes, so stray content between tags is not taken for a value.
// Null when there is no child element.
const XmlNode* firstElement(const XmlNode* node) {
    const XmlNode* child = node->first_node();
    while (child && child->type() != rapidxml::node_element) {
        child = child->next_sibling();
    }
    return child;
}

// The node must have a parent, as RapidXML requires for sibling access.
const XmlNode* nextElement(const XmlNode* node) {
    const XmlNode* next = node->next_sibling();
    while (next && next->type() != rapidxml::node_element) {
        next = next->next_sibling();
    }
    return next;
}

Value readValue(const XmlNode* node, int depth);

// The whole text must be a base-10 number, with blanks allowed around it: "42 " gives 42, "12abc"
// throws. A number too big for long long throws too.
Value readInteger(const std::string& text) {
    // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would make
    // a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\n' || *end == '\t' || *end == '\r')) {
        ++end;
    }
    if (text.empty() || end == text.c_str() || (end && *end != '\0') || errno == ERANGE) {
        throw ParseFailure{"bad integer \"" + text + "\""};
    }
    // For example 3000000000 exceeds INT_MAX and comes back as the double 3000000000.0, so callers
    // can get a DOUBLE from an integer element.
    if (number < INT_MIN || number > INT_MAX) {
        return Value(static_cast<double>(number));  // wider than our integers: keep the magnitude
    }
    return Value(static_cast<int>(number));
}

// Takes the notations strtod knows: "2", "2.5" and "1e3" all become doubles. Text that does not
// start with a number throws.
Value readReal(const std::string& text) {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || (end && *end != '\0' && !std::isspace(static_cast<unsigned char>(*end)))) {
        throw ParseFailure{"bad real \"" + text + "\""};
    }
    return Value(number);
}

// The root has depth 0 and each array or dict passes depth + 1 to its children, so depth 128 is
// still read and 129 throws.
Value readValue(const XmlNode* node, int depth) {
    if (depth > PropertyList::MAX_DEPTH) {
        throw ParseFailure{"nested too deeply"};
    }
    const std::string name = nameOf(node);
    // The element kind is lost here: a date or data element is a string Value afterwards and is
    // written back as a string.
    if (name == "string" || name == "date" || name == "data") {
        return Value(textOf(node));
    }
    if (name == "integer") {
        return readInteger(textOf(node));
    }
    if (name == "real") {
        return readReal(textOf(node));
    }
    if (name == "true" || name == "false") {
        return Value(name == "true");
    }
    if (name == "array") {
        ValueVector items;
        for (const XmlNode* child = firstElement(node); child; child = nextElement(child)) {
            items.push_back(readValue(child, depth + 1));
        }
        return Value(std::move(items));
    }
    if (name == "dict") {
        ValueMap entries;
        // Walks the children in pairs. For key a, integer 1, key b, true, the first round reads a
        // with 1 and moves to the 1; the loop step then lands on b.
        for (const XmlNode* key = firstElement(node); key; key = nextElement(key)) {
            if (nameOf(key) != "key") {
                throw ParseFailure{"dict holds <" + nameOf(key) + "> where a <key> belongs"};
            }
            const XmlNode* value = nextElement(key);
            if (!value) {
                throw ParseFailure{"key \"" + textOf(key) + "\" has no value"};
            }
            // A repeated key replaces the earlier entry.
            entries[textOf(key)] = readValue(value, depth + 1);
            key = value;
        }
        return Value(std::move(entries));
    }
    throw ParseFailure{"unknown element <" + name + ">"};
}

// RapidXML recurses once per nesting level, so an absurdly deep document is refused before it
// gets there: opening tags minus closing tags, ignoring self-closing ones and declarations.

void writeValue(std::string& out, const Value& value, int indent) {
    const std::string pad(static_cast<size_t>(indent), '\t');
    switch (value.getType()) {
        // A null has no element of its own, so it reads back as an empty string rather than as
        // null.
        case Value::Type::NONE:
            out += pad + "<string></string>\n";
            break;
        case Value::Type::BOOLEAN:
            out += pad + (value.asBool() ? "<true/>\n" : "<false/>\n");
            break;
        case Value::Type::INTEGER:
            out += pad + "<integer>" + std::to_string(value.asInt()) + "</integer>\n";
            break;
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE:
            out += pad + "<real>" + value.asString() + "</real>\n";
            break;
        case Value::Type::STRING:
            out += pad + "<string>" + PropertyList::escape(value.asString()) + "</string>\n";
            break;
        case Value::Type::VECTOR:
            out += pad + "<array>\n";
            for (const Value& item : value.asValueVector()) {
                writeValue(out, item, indent + 1);
            }
            out += pad + "</array>\n";
            break;
        case Value::Type::MAP: {
            // Sorted keys make the file the same for the same content.
            std::vector<const std::string*> keys;
            for (const auto& entry : value.asValueMap()) {
                keys.push_back(&entry.first);
            }
            // The comparator looks through the pointers, so keys are ordered by their text and not
            // by address.
            std::sort(keys.begin(), keys.end(), [](const std::string* x, const std::string* y) { return *x < *y; });
            out += pad + "<dict>\n";
            for (const std::string* key : keys) {
                out += pad + "\t<key>" + PropertyList::escape(*key) + "</key>\n";
                writeValue(out, value.asValueMap().at(*key), indent + 1);
            }
            out += pad + "</dict>\n";
            break;
        }
    }
}

}  // namespace

bool PropertyList::parse(const char* data, size_t size, Value& out, std::string& error) {
    out = Value();
    // The plist element and a leaf around the values' own nesting.
    document::Limits limits;
    limits.maxDepth = MAX_DEPTH + 2;
    if (!document::checkXml(std::string_view(data, size), limits, error))
        return false;
    // RapidXML parses in place and needs a terminating zero.
    std::vector<char> buffer(data, data + size);
    buffer.push_back('\0');
    try {
        rapidxml::xml_document<char> document;
        // Closing tags are checked: a damaged file must not pass as a different structure.
        document.parse<rapidxml::parse_validate_closing_tags>(buffer.data());
        const XmlNode* plist = document.first_node("plist");
        if (!plist) {
            error = "no <plist> element";
            return false;
        }
        const XmlNode* root = firstElement(plist);
        if (!root) {
            error = "empty <plist>";
            return false;
        }
        out = readValue(root, 0);
        return true;
    } catch (const rapidxml::parse_error& e) {
        error = std::string("XML error: ") + e.what();
    } catch (const ParseFailure& e) {
        error = e.reason;
    }
    out = Value();
    return false;
}

std::string PropertyList::escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // The unsigned cast keeps UTF-8 bytes from 0x80 up out of this branch, where a
                // signed char would be negative. A carriage return is written as a reference
                // because XML readers may turn a raw one into a newline.
                if (static_cast<unsigned char>(ch) < 0x20 && ch != '\n' && ch != '\t') {
                    // The longest reference, for 31, takes five characters and the terminator.
                    char reference[8];
                    std::snprintf(reference, sizeof reference, "&#%d;", ch);
                    out += reference;
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

std::string PropertyList::serialize(const Value& root) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\">\n";
    writeValue(out, root, 0);
    out += "</plist>\n";
    return out;
}

}  // namespace engine
