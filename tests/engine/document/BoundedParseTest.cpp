// The depth pre-scans must count what the parsers would open: never less (or a deep document
// slips through to RapidXML's recursion), and markup the parser skips (comments, CDATA,
// declarations, quoted attribute values, string contents) not at all.
#include "engine/document/BoundedParse.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine::document;

namespace {

// Builds the deep documents; reserving the full length first avoids growing the string again and
// again over as many as 200000 pieces.
std::string repeat(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

}  // namespace

TEST(BoundedParse, XmlDepthCountsTheElementsRapidXmlOpens) {
    struct Case {
        const char* name;
        // A std::string because one row contains a zero byte: its length of 13 is given
        // explicitly, since building it from the literal alone would stop after "<a>".
        std::string text;
        // The deepest nesting, not the number of elements: two siblings inside one parent give 2.
        int depth;
    } cases[] = {
        {"flat", "<a><b/><c></c></a>", 2},
        {"declaration and comment", "<?xml version=\"1.0\"?><!-- <x><y><z> --><a><b/></a>", 2},
        {"closing tags inside a comment do not close", "<a><!-- </a></a></a> --><b><c/></b></a>", 3},
        {"CDATA is text", "<a><![CDATA[<b><c><d>]]></a>", 1},
        {"CDATA with closings is text", "<a><b><![CDATA[</b></a></x>]]><c/></b></a>", 3},
        {"self-closing inside an attribute is not", "<a x=\"/>\"><b y='/>'><c/></b></a>", 3},
        {"closing tag inside an attribute", "<a x=\"</a>\"><b/></a>", 2},
        {"DOCTYPE subset with markup", "<!DOCTYPE r [ <!ELEMENT r ANY> </a></a> ]><r><s><t/></s></r>", 3},
        {"processing instruction", "<a><?pi </a></a> ?><b/></a>", 2},
        {"unclosed", "<a><b><c>", 3},
        {"a zero byte ends the text", std::string("<a>\0<b><c><d>", 13), 1},
        {"stray closing at the top does not lower the count", "</x></x><a><b/></a>", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xmlDepth(c.text, 1000), c.depth);
    }
}

TEST(BoundedParse, JsonDepthIgnoresBracketsInStrings) {
    // The rows with backslashes fix where a string ends. An escaped quote does not close it, so
    // the brackets after it are still text; an escaped backslash leaves the next quote to close
    // it, so the brackets after that count.
    struct Case {
        const char* text;
        int depth;
    } cases[] = {
        {R"({"a":[1,{"b":2}]})", 3},
        {R"({"a":"[[[[{{{{"})", 1},
        {R"({"a":"\"[[[[","b":[]})", 2},
        {R"(["\\",[[]]])", 3},
        {"[[[[", 4},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonDepth(c.text, 1000), c.depth) << c.text;
}

TEST(BoundedParse, TheCampaignsDeepDocumentsAreRefusedWithAReason) {
    // The default limits, whose depth of 256 shows in the messages below.
    Limits limits;
    for (size_t depth : {120000u, 200000u}) {
        SCOPED_TRACE(depth);
        rapidjson::Document document;
        std::string error;
        // The brackets are balanced, so depth is the only thing wrong with the text. The largest
        // one has 400000 bytes and must still be refused for its depth, not for its size.
        EXPECT_FALSE(parseJson(document, repeat("[", depth) + repeat("]", depth), limits, error));
        EXPECT_NE(error.find("nested more than 256 levels deep"), std::string::npos) << error;
    }
    for (size_t depth : {60000u, 80000u}) {
        SCOPED_TRACE(depth);
        // Not const, because RapidXML parses in place and needs a buffer it may write to.
        std::string text = repeat("<a>", depth) + repeat("</a>", depth);
        rapidxml::xml_document<> document;
        std::string error;
        EXPECT_FALSE(parseXml<0>(document, text.data(), text.size(), limits, error));
        EXPECT_NE(error.find("nested more than 256 levels deep"), std::string::npos) << error;
    }
}

TEST(BoundedParse, LimitsHoldAtTheirEdgesAndParseErrorsSayWhere) {
    Limits limits;
    // Small limits let the rows sit right at the edge. Both are inclusive: 62 blanks between two
    // brackets make 64 bytes and pass, 63 make 65 and fail; three levels pass and four fail.
    limits.maxBytes = 64;
    limits.maxDepth = 3;
    struct Case {
        std::string json;
        bool ok;
        // Only a part of the message, looked for with find, so the wording around it may change.
        const char* error;
    } jsonCases[] = {
        {"[[[]]]", true, ""},
        {"[[[[]]]]", false, "nested more than 3 levels deep"},
        {"[" + std::string(62, ' ') + "]", true, ""},
        {"[" + std::string(63, ' ') + "]", false, "a document of 65 bytes, more than the 64 allowed"},
        {"[1,", false, "not valid JSON at offset 3"},
    };
    for (const auto& c : jsonCases) {
        SCOPED_TRACE(c.json);
        rapidjson::Document document;
        std::string error;
        EXPECT_EQ(parseJson(document, c.json, limits, error), c.ok);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    struct XmlCase {
        // The row with 58 letters has 3 + 58 + 4 = 65 bytes, one more than allowed.
        std::string xml;
        bool ok;
        const char* error;
    } xmlCases[] = {
        {"<a><b><c/></b></a>", true, ""},
        {"<a><b><c><d/></c></b></a>", false, "nested more than 3 levels deep"},
        {"<a>" + std::string(58, 'x') + "</a>", false, "more than the 64 allowed"},
        {"<a><b></a", false, "not well-formed XML"},
    };
    for (auto& c : xmlCases) {
        SCOPED_TRACE(c.xml);
        rapidxml::xml_document<> document;
        std::string error;
        // The parser gets a copy, so that it does not write into the table row.
        std::string text = c.xml;
        EXPECT_EQ(parseXml<0>(document, text.data(), text.size(), limits, error), c.ok);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}
