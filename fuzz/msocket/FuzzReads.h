// Input layout shared by the frame fuzzers: byte 0 gives the number of cuts (0-7), then two
// bytes per cut give a position; the rest is the byte stream, fed as one read per piece.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace fuzzreads {

inline void forEachRead(const uint8_t* data, size_t size, const std::function<void(const char*, size_t)>& read) {
    if (size == 0) {
        return;
    }
    const size_t cuts = data[0] % 8;
    size_t at = 1;
    std::vector<size_t> positions;
    for (size_t i = 0; i < cuts && at + 1 < size; ++i, at += 2) {
        positions.push_back(static_cast<size_t>(data[at]) << 8 | data[at + 1]);
    }
    const char* stream = reinterpret_cast<const char*>(data + std::min(at, size));
    const size_t length = size - std::min(at, size);
    for (size_t& position : positions) {
        position = std::min(position, length);
    }
    std::sort(positions.begin(), positions.end());
    positions.push_back(length);
    size_t start = 0;
    for (size_t end : positions) {
        if (end > start) {
            read(stream + start, end - start);
            start = end;
        }
    }
}

}  // namespace fuzzreads
