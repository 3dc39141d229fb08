// The client's sending side of the wire format: one envelope entry per request, and a whole
// batch of queued requests turned into frame bytes ready for one socket write.
#pragma once

#include <deque>
#include <string>

#include "msocket/IRequest.h"

namespace msocket {

// {"v":"<request->pack()>"}: the text goes between the quotes as it is, separators raw.
std::string packMessage(IRequest* request);

// Drains the send queue front first, deleting each request once packed, drops byte-identical
// repeats of an entry, and returns the frame bytes for one write ("" for an empty queue).
// A batch too long for the 16-bit length field goes out as several frames back to back, split
// between entries, so no request is lost; only an entry too long for any frame is dropped,
// with a log line.
std::string packBatch(std::deque<IRequest*>& sendQueue);

}  // namespace msocket
