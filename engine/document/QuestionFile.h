// The question file's records read without building a document tree: one forward pass over the
// XML text that finds the root's child elements and hands each one's text, with its character
// entities expanded, to the caller. Within the limits the pass accepts and refuses exactly what
// RapidXML's in-place parse with default flags does (the same error texts and offsets). The size
// limit is checked first; the depth limit (every element counts, an empty one too) as elements
// open, since the scan keeps no stack: a document that is both too deep and malformed before
// that depth is refused for being malformed.
//
// The expansion happens in place in the caller's buffer, and everything before the element being
// handed over is done with: a caller may decode records into the front of that same buffer and
// keep it as the one block of text its questions point into.
#pragma once

#include "engine/document/BoundedParse.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine::document {

// Called once per child element of the root, in document order, with its text (that of its
// first text run, as RapidXML's element value); the bytes may be rewritten by the callee.
using RecordSink = std::function<void(char* text, size_t size)>;

// Scans `text` (its own terminating zero ends the document, as does any zero byte inside it).
// False, with `error`, when the text is outside the limits, not well-formed XML ("not
// well-formed XML: <what> at offset <n>") or has no root element ("no root element"); records
// already handed over are then to be discarded by the caller.
bool scanXmlRecords(std::string& text, const Limits& limits, std::string& error, const RecordSink& sink);

// The first seven '|'-separated fields of a decoded question record: id, question, grade, the
// right answer and three wrong ones. False when the record has fewer.
bool splitQuestionRecord(std::string_view record, std::string_view (&fields)[7]);

}  // namespace engine::document
