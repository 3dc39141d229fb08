// A growable array of bytes with a read and a write position. The sending thread assembles the
// JSON payload and the binary frame in it before they go to the socket.
//
// Values are stored least significant byte first; callers that need network order swap first.
// Reads past the end return 0 and still move the read position, and writes at an absolute index
// never grow the buffer: senders and tests rely on both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteBuffer {
public:
    explicit ByteBuffer(unsigned capacity);
    // Reserves len bytes and appends them when data is not null.
    ByteBuffer(const unsigned char* data, unsigned len);
    virtual ~ByteBuffer() = default;

    void clear();
    void resize(unsigned n);
    unsigned size() const { return static_cast<unsigned>(buf.size()); }
    // Signed on purpose: a read past the end leaves rpos beyond the size.
    int bytesRemaining() const;

    void setName(const std::string& newName) { name = newName; }
    const std::string& getName() const { return name; }

    unsigned getReadPos() const { return rpos; }
    unsigned getWritePos() const { return wpos; }
    const unsigned char* data() const { return buf.data(); }

    // Appending writes at wpos, growing the buffer as needed.
    void put(unsigned char value);
    void putChar(char value);
    void putShort(unsigned short value);
    void putInt(unsigned int value);
    void putLong(unsigned long long value);
    void putFloat(float value);
    void putDouble(double value);
    void putBytes(const unsigned char* bytes, unsigned len);
    // Every byte of other from index 0 to its size, whatever its positions.
    void put(const ByteBuffer* other);
    // Moves wpos to index, then appends.
    void putBytes(const unsigned char* bytes, unsigned len, unsigned index);

    // Writes at an absolute index: only when the value fits inside the current size; then wpos
    // moves just past it.
    void put(unsigned char value, unsigned index);
    void putChar(char value, unsigned index);
    void putShort(unsigned short value, unsigned index);
    void putInt(unsigned int value, unsigned index);
    void putLong(unsigned long long value, unsigned index);
    void putFloat(float value, unsigned index);
    void putDouble(double value, unsigned index);

    // Reads at rpos: 0 when the value does not fit; rpos advances by the width either way.
    unsigned char get();
    char getChar();
    unsigned short getShort();
    unsigned int getInt();
    float getFloat();
    unsigned long long getLong();
    double getDouble();
    unsigned char peek() const;
    void getBytes(unsigned char* out, unsigned len);

    // Reads at an absolute index: 0 when the value does not fit; positions unchanged.
    unsigned char get(unsigned index) const;
    char getChar(unsigned index) const;
    unsigned short getShort(unsigned index) const;
    unsigned int getInt(unsigned index) const;
    float getFloat(unsigned index) const;
    unsigned long long getLong(unsigned index) const;
    double getDouble(unsigned index) const;

    bool equals(const ByteBuffer* other) const;
    // A copy of all bytes with both positions at 0; the caller owns it.
    ByteBuffer* clone() const;
    // From start to the end, stopping at a zero byte unless oldByte is 0 itself.
    void replace(unsigned char oldByte, unsigned char newByte, unsigned int start, bool firstOnly);

    // Diagnostics on standard output.
    void printInfo() const;
    void printAH() const;
    void printAscii() const;
    void printDec() const;
    void printHex() const;
    void printPosition() const;

private:
    template <typename T>
    void append(T value);
    template <typename T>
    void insert(T value, unsigned index);
    template <typename T>
    T read();
    template <typename T>
    T read(unsigned index) const;
    void printHeader(const char* suffix) const;

    uint32_t rpos = 0;
    uint32_t wpos = 0;
    std::vector<uint8_t> buf;
    std::string name;
};
