/*
 * Keeps bytes in a vector with separate read and write positions. Appends go through append or
 * putBytes, which grow the vector; indexed writes of single values go through insert, which does
 * not. Reads share one bounds check in the indexed read, and the sequential ones add the step of
 * rpos. Nothing here locks, so threads sharing a buffer must coordinate themselves.
 */
#include "network/ByteBuffer.h"

#include <cstdio>
#include <cstring>

// Only reserves: the size stays 0, so indexed writes of single values have no effect until bytes
// are appended or resize is called.
ByteBuffer::ByteBuffer(unsigned capacity) {
    buf.reserve(capacity);
}

ByteBuffer::ByteBuffer(const unsigned char* data, unsigned len) {
    buf.reserve(len);
    if (data != nullptr) {
        putBytes(data, len);
    }
}

void ByteBuffer::clear() {
    buf.clear();
    rpos = 0;
    wpos = 0;
}

// Surviving bytes are kept and new ones are 0. As wpos returns to 0, the next append overwrites
// from the first byte instead of adding at the end.
void ByteBuffer::resize(unsigned n) {
    buf.resize(n, 0);
    rpos = 0;
    wpos = 0;
}

// With 4 bytes and rpos at 3, getShort moves rpos to 5 and this gives -1.
int ByteBuffer::bytesRemaining() const {
    return static_cast<int>(static_cast<int64_t>(buf.size()) - static_cast<int64_t>(rpos));
}

// Multi-byte values are copied from memory: the targets are little-endian, which is the
// documented storage order.
template <typename T>
void ByteBuffer::append(T value) {
    // Growth depends on wpos, not on the size: with wpos inside the buffer, existing bytes are
    // overwritten and the size may stay the same.
    const size_t end = static_cast<size_t>(wpos) + sizeof(T);
    if (buf.size() < end) {
        buf.resize(end, 0);
    }
    std::memcpy(buf.data() + wpos, &value, sizeof(T));
    wpos = static_cast<uint32_t>(end);
}

template <typename T>
void ByteBuffer::insert(T value, unsigned index) {
    // In an 8-byte buffer a 4-byte value at index 2 fits and leaves wpos at 6; at index 5 it would
    // end at 9, so neither bytes nor wpos change.
    const size_t end = static_cast<size_t>(index) + sizeof(T);
    if (end > buf.size()) {
        return;
    }
    std::memcpy(buf.data() + index, &value, sizeof(T));
    wpos = static_cast<uint32_t>(end);
}

template <typename T>
T ByteBuffer::read() {
    // The position moves even when the indexed read returned 0, so a loop that waits for a 0 value
    // cannot tell data from the end; bytesRemaining can.
    const T value = read<T>(rpos);
    rpos += sizeof(T);
    return value;
}

template <typename T>
T ByteBuffer::read(unsigned index) const {
    // Widening before the addition keeps a huge index from wrapping past this check where size_t
    // has 64 bits.
    if (static_cast<size_t>(index) + sizeof(T) > buf.size()) {
        return T{};
    }
    T value;
    // memcpy works at any index, while reading through a cast pointer would need an address
    // aligned for T.
    std::memcpy(&value, buf.data() + index, sizeof(T));
    return value;
}

void ByteBuffer::put(unsigned char value) { append(value); }
void ByteBuffer::putChar(char value) { append(value); }

// Stores the low byte first by shifting, independent of the machine's byte order: 0x1234 becomes
// 34 12.
void ByteBuffer::putShort(unsigned short value) {
    put(static_cast<unsigned char>(value & 0xff));
    put(static_cast<unsigned char>(value >> 8));
}

void ByteBuffer::putInt(unsigned int value) { append(value); }
void ByteBuffer::putLong(unsigned long long value) { append(value); }
void ByteBuffer::putFloat(float value) { append(value); }
void ByteBuffer::putDouble(double value) { append(value); }

// bytes must not point into buf, because the resize can move the storage. With len 0 the pointer
// is never used and wpos stays.
void ByteBuffer::putBytes(const unsigned char* bytes, unsigned len) {
    if (len == 0) {
        return;
    }
    const size_t end = static_cast<size_t>(wpos) + len;
    if (buf.size() < end) {
        buf.resize(end, 0);
    }
    std::memcpy(buf.data() + wpos, bytes, len);
    wpos = static_cast<uint32_t>(end);
}

// other must not be null. Its bytes land at this buffer's wpos, which need not be its end.
void ByteBuffer::put(const ByteBuffer* other) {
    if (other == this) {
        const std::vector<uint8_t> copy = buf;  // appending to itself would read moving storage
        putBytes(copy.data(), static_cast<unsigned>(copy.size()));
        return;
    }
    putBytes(other->buf.data(), other->size());
}

// Unlike the other indexed writes this one can grow the buffer: 2 bytes at index 10 of a 4-byte
// buffer give size 12, with bytes 4 to 9 set to 0.
void ByteBuffer::putBytes(const unsigned char* bytes, unsigned len, unsigned index) {
    wpos = index;
    putBytes(bytes, len);
}

void ByteBuffer::put(unsigned char value, unsigned index) { insert(value, index); }
void ByteBuffer::putChar(char value, unsigned index) { insert(value, index); }

void ByteBuffer::putShort(unsigned short value, unsigned index) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xff), static_cast<uint8_t>(value >> 8)};
    if (static_cast<size_t>(index) + 2 > buf.size()) {
        return;
    }
    buf[index] = bytes[0];
    buf[index + 1] = bytes[1];
    wpos = index + 2;
}

void ByteBuffer::putInt(unsigned int value, unsigned index) { insert(value, index); }
void ByteBuffer::putLong(unsigned long long value, unsigned index) { insert(value, index); }
void ByteBuffer::putFloat(float value, unsigned index) { insert(value, index); }
void ByteBuffer::putDouble(double value, unsigned index) { insert(value, index); }

unsigned char ByteBuffer::get() { return read<unsigned char>(); }
char ByteBuffer::getChar() { return read<char>(); }

unsigned short ByteBuffer::getShort() {
    const unsigned short value = getShort(rpos);
    rpos += 2;
    return value;
}

unsigned int ByteBuffer::getInt() { return read<unsigned int>(); }
float ByteBuffer::getFloat() { return read<float>(); }
unsigned long long ByteBuffer::getLong() { return read<unsigned long long>(); }
double ByteBuffer::getDouble() { return read<double>(); }

unsigned char ByteBuffer::peek() const { return read<unsigned char>(rpos); }

// Goes through get, so when the data runs out the rest of out is filled with 0 and rpos still
// advances by len. out must have room for len bytes.
void ByteBuffer::getBytes(unsigned char* out, unsigned len) {
    for (unsigned i = 0; i < len; ++i) {
        out[i] = get();
    }
}

unsigned char ByteBuffer::get(unsigned index) const { return read<unsigned char>(index); }
char ByteBuffer::getChar(unsigned index) const { return read<char>(index); }

unsigned short ByteBuffer::getShort(unsigned index) const {
    if (static_cast<size_t>(index) + 2 > buf.size()) {
        return 0;
    }
    // The counterpart of putShort: bytes 34 12 give 0x1234.
    return static_cast<unsigned short>(buf[index] | (buf[index + 1] << 8));
}

unsigned int ByteBuffer::getInt(unsigned index) const { return read<unsigned int>(index); }
float ByteBuffer::getFloat(unsigned index) const { return read<float>(index); }
unsigned long long ByteBuffer::getLong(unsigned index) const { return read<unsigned long long>(index); }
double ByteBuffer::getDouble(unsigned index) const { return read<double>(index); }

// Compares contents only; positions and names may differ.
bool ByteBuffer::equals(const ByteBuffer* other) const {
    return other != nullptr && buf == other->buf;
}

// The name is not copied. Since wpos is 0 in the copy, appending to it overwrites its first bytes.
ByteBuffer* ByteBuffer::clone() const {
    auto* copy = new ByteBuffer(size());
    copy->buf = buf;
    return copy;
}

void ByteBuffer::replace(unsigned char oldByte, unsigned char newByte, unsigned int start, bool firstOnly) {
    for (size_t i = start; i < buf.size(); ++i) {
        // The stop is tested before the match: replacing 61 by 78 in 61 62 00 61 gives 78 62 00
        // 61. A newByte of 0 does not end the loop, as the index has moved on by the next test.
        if (buf[i] == 0 && oldByte != 0) {
            break;
        }
        if (buf[i] == oldByte) {
            buf[i] = newByte;
            if (firstOnly) {
                break;
            }
        }
    }
}

// The dumps walk buf directly, so printing leaves both positions unchanged.
void ByteBuffer::printHeader(const char* suffix) const {
    std::printf("ByteBuffer %s Length: %u%s\n", name.c_str(), size(), suffix);
}

void ByteBuffer::printInfo() const {
    printHeader(". Info Print");
}

void ByteBuffer::printAH() const {
    printHeader(". ASCII & Hex Print");
    for (uint8_t byte : buf) {
        std::printf("0x%02x ", byte);
    }
    std::printf("\n");
    for (uint8_t byte : buf) {
        std::printf("%c ", byte);
    }
    std::printf("\n");
}

void ByteBuffer::printAscii() const {
    printHeader(". ASCII Print");
    for (uint8_t byte : buf) {
        std::printf("%c ", byte);
    }
    std::printf("\n");
}

void ByteBuffer::printDec() const {
    printHeader(". Dec Print");
    for (uint8_t byte : buf) {
        std::printf("%u ", static_cast<unsigned>(byte));
    }
    std::printf("\n");
}

void ByteBuffer::printHex() const {
    printHeader(". Hex Print");
    for (uint8_t byte : buf) {
        std::printf("0x%02x ", byte);
    }
    std::printf("\n");
}

void ByteBuffer::printPosition() const {
    std::printf("ByteBuffer %s Length: %u Read Pos: %u. Write Pos: %u\n", name.c_str(), size(), rpos, wpos);
}
