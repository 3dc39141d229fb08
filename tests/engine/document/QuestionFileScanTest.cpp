// The question file's scanner against the document tree it replaced: for every text, RapidXML's
// in-place parse (the game's flags) and the scan must agree on the records (the root's child
// elements' texts, entities expanded) or on the refusal, with the same error text and offset.
#include "engine/document/QuestionFile.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace engine::document;

namespace {

// What one reading of a document came to. Records stay empty on a refusal in both readers, so
// plain equality compares acceptance, error text and records at once.
struct ScanOutcome {
    bool accepted = false;
    std::string error;
    std::vector<std::string> records;

    bool operator==(const ScanOutcome& other) const
    {
        return accepted == other.accepted && error == other.error && records == other.records;
    }
};

// GoogleTest finds this operator through the argument's namespace and prints both outcomes with it
// when a comparison fails.
std::ostream& operator<<(std::ostream& out, const ScanOutcome& outcome)
{
    out << (outcome.accepted ? "accepted" : "refused: " + outcome.error) << " [";
    for (const std::string& record : outcome.records)
        out << '"' << record << "\" ";
    return out << ']';
}

// The text is taken by value because RapidXML parses in place: it writes into the buffer, and its
// nodes point there. The records are therefore copied out before the text and the document end
// with this function.
ScanOutcome treeOutcome(std::string text)
{
    ScanOutcome outcome;
    rapidxml::xml_document<> document;
    const size_t size = text.size();
    // With parse_no_data_nodes an element's text becomes its value and gets no node of its own, so
    // loose text under the root is no record: the document with "stray" and "tail" around its b
    // elements yields just "one" and "two".
    if (!parseXml<rapidxml::parse_no_data_nodes>(document, text.data(), size, Limits{}, outcome.error))
        return outcome;
    rapidxml::xml_node<>* root = document.first_node();
    // RapidXML itself accepts text that holds no element, such as blanks or a lone declaration.
    // The refusal is made here, and its words must match the scanner's because outcomes compare
    // the error too.
    if (!root) {
        outcome.error = "no root element";
        return outcome;
    }
    outcome.accepted = true;
    // Visits the root's direct children, not deeper ones. Each value is copied by its length,
    // since an expanded &#0; leaves a zero byte inside it.
    for (auto* item = root->first_node(); item; item = item->next_sibling())
        outcome.records.emplace_back(item->value(), item->value_size());
    return outcome;
}

ScanOutcome scanOutcome(std::string text)
{
    ScanOutcome outcome;
    // Gathered apart from the outcome because the scanner may hand over records before it meets
    // the error that refuses the document. Those are dropped, as the tree side reports none on a
    // refusal.
    std::vector<std::string> records;
    outcome.accepted = scanXmlRecords(text, Limits{}, outcome.error,
                                      [&](char* value, size_t size) { records.emplace_back(value, size); });
    if (outcome.accepted)
        outcome.records = std::move(records);
    return outcome;
}

const std::vector<std::string>& trickyDocuments()
{
    // Entries with a raw zero byte are built with an explicit length (26 and 16 bytes), or the
    // literal would end at that byte. The entry with &#0; before an inner element pins a RapidXML
    // trait: a value that starts with a zero byte counts as unset, so "second" replaces it, while
    // in "one", inner element, "two" the first text stays.
    static const std::vector<std::string> documents = {
        "",
        "   \n\t ",
        "just words",
        "<?xml version=\"1.0\"?>",
        "\xEF\xBB\xBF<q><i>bom</i></q>",
        "<questions><item>cTF8</questions>",
        "<questions><q>QUJD</q><q>REVG</q></questions>",
        "<a></b>",
        "<a><b>x</c></a>",
        "<unclosed>",
        "<a><b>one</b>stray<b>two</b>tail</a>",
        "<a><b>  spaced \n text  </b></a>",
        "<a><b>&amp;&lt;&gt;&quot;&apos;</b></a>",
        "<a><b>&amp</b></a>",
        "<a><b>&unknown;</b></a>",
        "<a><b>&#65;&#x42;&#x;&#;</b></a>",
        "<a><b>&#65</b></a>",
        "<a><b>&#x110000;</b></a>",
        "<a><b>&#1114111;&#xFFFF;&#x7FF;&#x80;</b></a>",
        "<a><b>&#0;first</b></a>",
        "<a><b>&#0;first<c/>second</b></a>",
        "<a><b>x&#99999999999999999999999;</b></a>",
        "<a><b>one<c>inner</c>two</b></a>",
        "<a><b><![CDATA[cdata <b>]]>after</b></a>",
        "<a><b><![CDATA[never closed</b></a>",
        "<a><!-- note --><b>x</b><!-- unclosed </a>",
        "<a><!----><b>x</b></a>",
        "<?pi data?><a><b>x</b></a>",
        "<?pi never",
        "<?xml version='1.0' encoding=\"UTF-8\"?><a><b>x</b></a>",
        "<!DOCTYPE a [<!ENTITY e \"v\"> [nested] ]><a><b>x</b></a>",
        "<!DOCTYPE a [ never",
        "<!DOCTYPE a",
        "<!other><a><b>x</b></a>",
        "<!other",
        "<a x=\"1\" y='2'><b z=\"&amp;&#65;\">v</b></a>",
        "<a x=1><b>v</b></a>",
        "<a x><b>v</b></a>",
        "<a x=\"open><b>v</b></a>",
        "<a x=\"&#x110000;\"><b>v</b></a>",
        "<a x=\"&#65\"><b>v</b></a>",
        "<a><b/><b></b><b>last</b></a>",
        "<a/>",
        "<a/><b><c>second root</c></b>",
        "<a><b>x</b></a><c><d>ignored</d></c>",
        "<a><b>x</b></a>trailing",
        "<a><b>x</b></a><",
        "<a><b>x</b></a></a>",
        "<a><>x</a>",
        "<a><b/ ></a>",
        "<a><b>x</b ></a>",
        "<a><b>x</b junk></a>",
        "<a><b>x</ b></a>",
        "<a><b>x</b></a",
        "<a><b>x",
        "<a>\n  <b>QUJD\nREVG</b>\n</a>\n",
        std::string("<a><b>before\0after</b></a>", 26),
        std::string("<a><b>x</b>\0</a>", 16),
        "<a><b>x</b></a><!-- tail comment --> <?tail pi?>",
    };
    return documents;
}

} // namespace

TEST(QuestionFileScan, AgreesWithTheDocumentTreeOnTrickyDocuments)
{
    for (const std::string& document : trickyDocuments()) {
        SCOPED_TRACE(document);
        EXPECT_EQ(scanOutcome(document), treeOutcome(document));
    }
}

// Random damage to those documents and to a real record file (bytes changed, dropped and
// doubled), each mutant read both ways: a fixed seed and a fixed count.
TEST(QuestionFileScan, AgreesWithTheDocumentTreeOnDamagedDocuments)
{
    std::vector<std::string> bases = trickyDocuments();
    bases.push_back("<?xml version=\"1.0\"?>\n<questions>\n  <q>cTF8V2hhdD98M3xBfEJ8Q3xE</q>\n"
                    "  <q a='&amp;'>cTJ8Wj98NXxBfEJ8Q3xE</q><!-- c --><q/>\n</questions>\n");
    const std::string alphabet = "<>/?!-[]&#;x\"'= \n\0abAB019CDATOYPE";
    // The standard fixes this engine's output, and the remainders below are taken from it
    // directly, without a library distribution, so a failing mutant comes back on every run.
    std::mt19937 random(27);
    for (int round = 0; round < 20000; ++round) {
        std::string text = bases[random() % bases.size()];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size, one past the last byte. There a change appends the
            // character, a removal does nothing and an insertion appends, so a text emptied by
            // earlier edits can grow again.
            const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0:
                if (at < text.size())
                    text[at] = c;
                else
                    text.push_back(c);
                break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            default:
                text.insert(at, 1, c);
            }
        }
        const ScanOutcome scanned = scanOutcome(text);
        const ScanOutcome tree = treeOutcome(text);
        // Stops at the first disagreement, unlike the test above, which goes on through its whole
        // list.
        ASSERT_EQ(scanned, tree) << "document: " << text;
    }
}

// The depth limit counts as the other readers' pre-scan does: 256 levels pass, 257 do not,
// an empty element included.
TEST(QuestionFileScan, KeepsTheLimits)
{
    auto nested = [](int opened, const std::string& innermost) {
        std::string text;
        for (int i = 0; i < opened; ++i)
            text += "<b>";
        text += innermost;
        for (int i = 0; i < opened; ++i)
            text += "</b>";
        return text;
    };
    // The innermost element counts as a level: 255 b elements around an empty e make 256 and pass,
    // 256 around it make 257 and fail. The last row keeps 900 characters, exactly the 300
    // three-character opening tags, so depth must be reported although nothing is closed.
    struct Case {
        std::string text;
        bool refused;
    } cases[] = {
        {nested(256, "x"), false},
        {nested(255, "<e/>"), false},
        {nested(256, "<e/>"), true},
        {nested(257, "x"), true},
        {nested(300, "x").substr(0, 900), true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        // Runs before the scan, which is given the same string and hands out writable pointers
        // into it. The error text of this check is thrown away; the scanner's is compared below.
        EXPECT_EQ(checkXml(c.text, Limits{}, *std::make_unique<std::string>()), !c.refused);
        std::string error;
        EXPECT_EQ(scanXmlRecords(c.text, Limits{}, error, [](char*, size_t) {}), !c.refused) << error;
        if (c.refused) {
            EXPECT_EQ(error, "nested more than 256 levels deep");
        }
    }
    std::string error;
    Limits small;
    small.maxBytes = 8;
    std::string large = "<a><b>x</b></a>";
    // The 15-byte document exceeds the limit of 8, and the callback fails the test if called, so
    // the size must be refused before a record is handed over.
    EXPECT_FALSE(scanXmlRecords(large, small, error, [](char*, size_t) { FAIL() << "no record"; }));
    EXPECT_NE(error.find("more than the 8 allowed"), std::string::npos) << error;
}

TEST(QuestionFileScan, SplitsTheFirstSevenFields)
{
    // Seven fields need six bars. Fields past the seventh are left out, so the second row still
    // ends in "D"; "A|B||" supplies two empty fields and is complete; five bars give six fields
    // and are refused.
    struct Case {
        const char* record;
        bool complete;
        const char* question;
        const char* last;
    } cases[] = {
        {"q|What?|3|A|B|C|D", true, "What?", "D"},
        {"q|What?|3|A|B|C|D|E|F", true, "What?", "D"},
        {"q|What?|3|A|B||", true, "What?", ""},
        {"q|What?|3|A|B|C", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // The fields are views, not copies, and stay valid only as long as the text they point
        // into, here a string literal.
        std::string_view fields[7];
        ASSERT_EQ(splitQuestionRecord(c.record, fields), c.complete);
        if (c.complete) {
            EXPECT_EQ(fields[1], c.question);
            EXPECT_EQ(fields[6], c.last);
        }
    }
}
