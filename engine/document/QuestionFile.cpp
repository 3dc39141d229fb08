/*
 * Walks a question file's XML text once and passes the text of each child of the first root
 * element to a sink, then splits such a text at its bars. scanXmlRecords checks the size, then
 * runs a Scanner whose cursor p_ moves only forward between markup. run() dispatches on what
 * follows: node() for markup, data() for text, closeElement() for end tags. Nesting is a single
 * counter, depth_, which together with inRoot_ and inRecord_ tells whether a text run belongs to a
 * record. Malformed input leaves the scan as a thrown Failure, which scanXmlRecords turns into the
 * error text.
 */
#include "engine/document/QuestionFile.h"

#include <rapidxml/rapidxml.hpp>

#include <cstring>

namespace engine::document {

namespace {

using Tables = rapidxml::internal::lookup_tables<0>;

// The cast to unsigned char here and in the helpers below keeps bytes from 0x80 up from becoming
// negative table indexes.
bool isSpace(char c) {
    return Tables::lookup_whitespace[static_cast<unsigned char>(c)];
}
// False for the zero byte, as isAttributeNameChar is too, so the name loops stop at the end of the
// text without a length check.
bool isNameChar(char c) {
    return Tables::lookup_node_name[static_cast<unsigned char>(c)];
}
bool isAttributeNameChar(char c) {
    return Tables::lookup_attribute_name[static_cast<unsigned char>(c)];
}

// Thrown by value inside the scan only. `what` points at a string literal, and `where` points into
// the scanned buffer, so an offset can be computed from it.
struct Failure {
    const char* what;  // null: nested too deeply
    const char* where;
};

// One forward pass with RapidXML's grammar; the recursion of elements becomes a depth count.
class Scanner {
public:
    // [begin, end) is the text; *end is zero.
    Scanner(char* begin, char* end, int maxDepth, const RecordSink& sink)
        : begin_(begin), p_(begin), end_(end), maxDepth_(maxDepth), sink_(sink) {}

    // Throws Failure where RapidXML throws its parse_error.
    bool run() {
        // A UTF-8 byte order mark is stepped over, but begin_ stays put, so reported offsets still
        // count its three bytes.
        if (static_cast<unsigned char>(p_[0]) == 0xEF && static_cast<unsigned char>(p_[1]) == 0xBB &&
            static_cast<unsigned char>(p_[2]) == 0xBF)
            p_ += 3;
        while (true) {
            if (depth_ == 0) {
                skipSpace();
                // The end of the text is accepted only here, outside all elements; inside one it
                // is an error.
                if (*p_ == 0)
                    break;
                if (*p_ != '<')
                    fail("expected <", p_);
                ++p_;
                node();
                continue;
            }
            // Remembered before the whitespace is skipped: if text follows, data() goes back here
            // so that leading blanks stay part of it. Blanks directly before a '<' are no text run
            // at all.
            char* contentsStart = p_;
            skipSpace();
            char next = *p_;
            while (next != '<') {
                if (next == 0)
                    fail("unexpected end of data", p_);
                next = data(contentsStart);
            }
            if (p_[1] == '/') {
                p_ += 2;
                // The name in an end tag is read but not compared with the open element's, so
                // <a></b> is accepted and closes a.
                while (isNameChar(*p_))
                    ++p_;
                skipSpace();
                if (*p_ != '>')
                    fail("expected >", p_);
                ++p_;
                closeElement();
            } else {
                ++p_;
                node();
            }
        }
        // False for an empty text, or one with only comments, declarations and the like.
        return rootSeen_;
    }

private:
    [[noreturn]] static void fail(const char* what, const char* where) { throw Failure{what, where}; }

    void skipSpace() {
        while (isSpace(*p_))
            ++p_;
    }

    // Skips to just past `end` (2 or 3 characters), refusing the end of the text before it.
    void skipPast(const char* end, size_t length) {
        // The tests run left to right and stop at the first mismatch, so a zero byte is never read
        // past.
        while (!(p_[0] == end[0] && p_[1] == end[1] && (length == 2 || p_[2] == end[2]))) {
            if (!*p_)
                fail("unexpected end of data", p_);
            ++p_;
        }
        p_ += length;
    }

    // Expands character entities in place up to a stop character (`quote`, or '<' for text, or
    // the end); returns the new end of the expanded text.
    char* expand(char quote) {
        auto stops = [quote](char c) { return c == 0 || c == quote; };
        // Most runs (a record's Base64) hold no entity: the stop and any '&' or zero byte before
        // it are found with memchr, and only a run that needs it is copied.
        char* src = p_;
        const size_t left = static_cast<size_t>(end_ - src);
        char* stop = static_cast<char*>(std::memchr(src, quote, left));
        if (!stop)
            stop = end_;
        const size_t run = static_cast<size_t>(stop - src);
        char* amp = static_cast<char*>(std::memchr(src, '&', run));
        // Only the part before the first '&' is searched, because the copying loop below watches
        // for zero bytes itself.
        char* zero = static_cast<char*>(std::memchr(src, 0, amp ? static_cast<size_t>(amp - src) : run));
        if (zero) {
            p_ = zero;
            return zero;
        }
        if (!amp) {
            p_ = stop;
            return stop;
        }
        // Everything before the first '&' is already in place. From here dest trails src, since an
        // entity is longer than what it expands to, so writing never touches unread input.
        src = amp;
        char* dest = src;
        // The stop test looks at the source, not the output: an expanded "&lt;" does not end a
        // text run. Output is not read again either, so "&amp;lt;" becomes "&lt;" and stays so.
        while (!stops(*src)) {
            if (src[0] == '&') {
                switch (src[1]) {
                case 'a':
                    if (src[2] == 'm' && src[3] == 'p' && src[4] == ';') {
                        *dest++ = '&';
                        src += 5;
                        continue;
                    }
                    if (src[2] == 'p' && src[3] == 'o' && src[4] == 's' && src[5] == ';') {
                        *dest++ = '\'';
                        src += 6;
                        continue;
                    }
                    break;
                case 'q':
                    if (src[2] == 'u' && src[3] == 'o' && src[4] == 't' && src[5] == ';') {
                        *dest++ = '"';
                        src += 6;
                        continue;
                    }
                    break;
                case 'g':
                    if (src[2] == 't' && src[3] == ';') {
                        *dest++ = '>';
                        src += 4;
                        continue;
                    }
                    break;
                case 'l':
                    if (src[2] == 't' && src[3] == ';') {
                        *dest++ = '<';
                        src += 4;
                        continue;
                    }
                    break;
                // Digits are gathered up to the first character that is none: "&#x41;" gives 4 *
                // 16 + 1 = 65, the letter A.
                case '#': {
                    const bool hex = src[2] == 'x';
                    const unsigned long base = hex ? 16 : 10;
                    src += hex ? 3 : 2;
                    unsigned long code = 0;
                    while (true) {
                        const unsigned char digit = Tables::lookup_digits[static_cast<unsigned char>(*src)];
                        if (digit == 0xFF)
                            break;
                        code = code * base + digit;
                        ++src;
                    }
                    putCode(dest, code);
                    if (*src != ';')
                        fail("expected ;", src);
                    ++src;
                    continue;
                }
                // An unknown entity is no error: the '&' is copied like any other character, so
                // "&foo;" comes out unchanged.
                default:
                    break;
                }
            }
            *dest++ = *src++;
        }
        // p_ takes the place in the source, while the returned end may lie earlier; the bytes
        // between the two are leftovers.
        p_ = src;
        return dest;
    }

    // UTF-8 of a numeric entity; RapidXML writes it before it checks for the ';'.
    void putCode(char*& out, unsigned long code) {
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        // Each continuation byte carries six bits, with the top two forced to 10 by the | 0x80 and
        // & 0xBF. For example 0xE9 gives 0xC3 0xA9, and 0x20AC gives 0xE2 0x82 0xAC.
        if (code < 0x80) {
            bytes[0] = static_cast<unsigned char>(code);
            out += 1;
        } else if (code < 0x800) {
            bytes[1] = static_cast<unsigned char>((code | 0x80) & 0xBF);
            bytes[0] = static_cast<unsigned char>((code >> 6) | 0xC0);
            out += 2;
        } else if (code < 0x10000) {
            bytes[2] = static_cast<unsigned char>((code | 0x80) & 0xBF);
            bytes[1] = static_cast<unsigned char>(((code >> 6) | 0x80) & 0xBF);
            bytes[0] = static_cast<unsigned char>((code >> 12) | 0xE0);
            out += 3;
        } else if (code < 0x110000) {
            bytes[3] = static_cast<unsigned char>((code | 0x80) & 0xBF);
            bytes[2] = static_cast<unsigned char>(((code >> 6) | 0x80) & 0xBF);
            bytes[1] = static_cast<unsigned char>(((code >> 12) | 0x80) & 0xBF);
            bytes[0] = static_cast<unsigned char>((code >> 18) | 0xF0);
            out += 4;
        } else {
            // The place reported is in the output, so after earlier entities in the same run it
            // lies before the entity's own position.
            fail("invalid numeric character entity", out);
        }
    }

    // A text run inside an element, from the start of its contents (whitespace included). The
    // first run of a record element is its text, unless it starts with a zero byte (an entity
    // "&#0;"), which RapidXML takes for no text yet.
    char data(char* contentsStart) {
        p_ = contentsStart;
        char* value = p_;
        char* end = expand('<');
        // Text of deeper elements has a greater depth_ and is passed over. In <r>a<b>x</b>c</r>
        // the record's text is "a"; in <r><b>x</b>c</r> it is "c".
        if (inRecord_ && depth_ == 2 && (recordText_ == nullptr || *recordText_ == 0)) {
            recordText_ = value;
            recordSize_ = static_cast<size_t>(end - value);
        }
        return *p_;
    }

    // Values are not kept, but they still go through expand() so that a bad numeric entity in one
    // is refused.
    void attributes() {
        while (isAttributeNameChar(*p_)) {
            ++p_;
            while (isAttributeNameChar(*p_))
                ++p_;
            skipSpace();
            if (*p_ != '=')
                fail("expected =", p_);
            ++p_;
            skipSpace();
            const char quote = *p_;
            if (quote != '\'' && quote != '"')
                fail("expected ' or \"", p_);
            ++p_;
            expand(quote);
            // expand() also stops at a zero byte, so this catches a value that is never closed.
            if (*p_ != quote)
                fail("expected ' or \"", p_);
            ++p_;
            skipSpace();
        }
    }

    void node() {
        switch (p_[0]) {
        case '?':
            ++p_;
            // The declaration and processing instructions are skipped alike.
            skipPast("?>", 2);
            return;
        case '!':
            if (p_[1] == '-' && p_[2] == '-') {
                // Steps over the whole "!--" first, so the dashes of the opening cannot serve as
                // the closing: "<!-->" is still an open comment.
                p_ += 3;
                skipPast("-->", 3);
                return;
            }
            // CDATA is skipped without reaching data(), so it never becomes a record's text.
            if (p_[1] == '[' && p_[2] == 'C' && p_[3] == 'D' && p_[4] == 'A' && p_[5] == 'T' && p_[6] == 'A' &&
                p_[7] == '[') {
                p_ += 8;
                skipPast("]]>", 3);
                return;
            }
            if (p_[1] == 'D' && p_[2] == 'O' && p_[3] == 'C' && p_[4] == 'T' && p_[5] == 'Y' && p_[6] == 'P' &&
                p_[7] == 'E' && isSpace(p_[8])) {
                p_ += 9;
                doctype();
                return;
            }
            ++p_;
            while (*p_ != '>') {
                if (*p_ == 0)
                    fail("unexpected end of data", p_);
                ++p_;
            }
            ++p_;
            return;
        default:
            element();
        }
    }

    // A '>' inside the bracketed internal subset does not end the DOCTYPE, hence the count of
    // nested brackets.
    void doctype() {
        while (*p_ != '>') {
            if (*p_ == '[') {
                ++p_;
                int brackets = 1;
                while (brackets > 0) {
                    if (*p_ == '[')
                        ++brackets;
                    else if (*p_ == ']')
                        --brackets;
                    else if (*p_ == 0)
                        fail("unexpected end of data", p_);
                    ++p_;
                }
            } else if (*p_ == 0) {
                fail("unexpected end of data", p_);
            } else {
                ++p_;
            }
        }
        ++p_;
    }

    void element() {
        // The depth limit counts every element, an empty one too, as the pre-scan of the other
        // readers does; the scan itself keeps no stack, so it can check as it goes.
        if (depth_ >= maxDepth_)
            throw Failure{nullptr, p_};
        const char* name = p_;
        while (isNameChar(*p_))
            ++p_;
        if (p_ == name)
            fail("expected element name", p_);
        skipSpace();
        attributes();
        // Taken before depth_ changes: 1 here means that the parent is the root.
        const bool opensRecord = inRoot_ && depth_ == 1;
        if (*p_ == '>') {
            ++p_;
            ++depth_;
            // Only the first top-level element becomes the root; later ones are scanned for
            // errors, but their children are not records.
            if (depth_ == 1 && !rootSeen_) {
                rootSeen_ = true;
                inRoot_ = true;
            }
            if (opensRecord) {
                inRecord_ = true;
                recordText_ = nullptr;
                recordSize_ = 0;
            }
        } else if (*p_ == '/') {
            ++p_;
            if (*p_ != '>')
                fail("expected >", p_);
            ++p_;
            if (depth_ == 0)
                rootSeen_ = true;
            // An empty element never reaches closeElement(), so its record is handed over here and
            // depth_ stays as it was.
            if (opensRecord)
                sink_(p_, 0);
        } else {
            fail("expected >", p_);
        }
    }

    void closeElement() {
        if (depth_ == 2 && inRecord_) {
            inRecord_ = false;
            // run() has already moved p_ past the end tag, so the callee can overwrite the
            // record's bytes without disturbing the scan. A record without text gets p_ and size
            // 0, not a null pointer.
            sink_(recordText_ ? recordText_ : p_, recordText_ ? recordSize_ : 0);
        }
        --depth_;
        if (depth_ == 0)
            inRoot_ = false;
    }

public:
    // Public so that scanXmlRecords can turn a Failure's place into an offset.
    char* const begin_;

private:
    char* p_;
    char* const end_;
    const int maxDepth_;
    const RecordSink& sink_;
    int depth_ = 0;
    bool rootSeen_ = false;
    bool inRoot_ = false;
    bool inRecord_ = false;
    char* recordText_ = nullptr;
    size_t recordSize_ = 0;
};

}  // namespace

bool scanXmlRecords(std::string& text, const Limits& limits, std::string& error, const RecordSink& sink) {
    // A text of exactly maxBytes is still scanned; for a longer one checkXml supplies the refusal.
    if (text.size() > limits.maxBytes)
        return checkXml(text, limits, error);
    Scanner scanner(text.data(), text.data() + text.size(), limits.maxDepth, sink);
    try {
        if (!scanner.run()) {
            error = "no root element";
            return false;
        }
    } catch (const Failure& failure) {
        if (!failure.what) {
            error = depthRefusal(limits.maxDepth);
            return false;
        }
        error = std::string("not well-formed XML: ") + failure.what + " at offset " +
                std::to_string(failure.where - scanner.begin_);
        return false;
    }
    return true;
}

// The fields are views into the record's own characters, so they hold only as long as that buffer
// is neither freed nor rewritten.
bool splitQuestionRecord(std::string_view record, std::string_view (&fields)[7]) {
    size_t start = 0;
    for (size_t count = 0; count < 7; ++count) {
        const size_t end = record.find('|', start);
        if (end == std::string_view::npos) {
            fields[count] = record.substr(start);
            // The last piece has no bar after it. "1|Q|2" ends here with count 2 and gives false,
            // with fields[3] to fields[6] left untouched; six bars end here with count 6.
            return count == 6;
        }
        fields[count] = record.substr(start, end - start);
        start = end + 1;
    }
    // Reached when a seventh bar closes the last field; whatever follows that bar is ignored.
    return true;
}

}  // namespace engine::document
