// Writing response message texts: "code" 0x01 "status", then 0x04 and the body when there is one.
#pragma once

#include <string>
#include <vector>

namespace server {

// A reply with status 1 and a body.
std::string okResponse(int code, const std::string& body);
// A reply with status 1 for classes without body fields; it still carries a one-byte body,
// because the client reads a reply without a body as failed.
std::string okResponse(int code);
// A failed reply; the reason is kept by the client as the message text.
std::string failedResponse(int code, const std::string& reason = "");
// A failed reply whose text is followed by more fields (each cleaned like the text).
std::string failedResponse(int code, const std::vector<std::string>& fields);

// Fields of a record or section, from numbers and texts.
std::string joinFields(const std::vector<std::string>& values);
std::string joinSections(const std::vector<std::string>& values);
std::string joinRecords(const std::vector<std::string>& values);

// A text from outside (a name, a chat line) made safe for a field: bytes below 0x20 dropped,
// at most `maxBytes` long, not cut inside a UTF-8 sequence.
std::string cleanText(const std::string& text, size_t maxBytes);

}  // namespace server
