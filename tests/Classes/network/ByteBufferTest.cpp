/*
 * Checks how ByteBuffer stores bytes and moves its positions. Plain writes append at the write
 * position and plain reads advance the read position, while the overloads with an index read or
 * write at a fixed place. The tests look at raw contents through bytesOf and start from known
 * bytes through filled, and several run a table of cases through one loop. Each test builds its
 * own buffers, so they share no state and can run in any order.
 */
#include "network/ByteBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Copies everything from the first byte to size(), whatever the read and write positions are. Two
// pointers cannot be elements of a byte vector, so the braces select the range constructor.
std::vector<unsigned char> bytesOf(const ByteBuffer& buffer) {
    return {buffer.data(), buffer.data() + buffer.size()};
}

// The buffer has to hold its own copy, because the vector is gone once this returns. The result
// reads from 0 and has its write position at the end.
ByteBuffer filled(std::vector<unsigned char> bytes) {
    return ByteBuffer(bytes.data(), static_cast<unsigned>(bytes.size()));
}

}  // namespace

TEST(ByteBufferTest, AppendingWritesAreLeastSignificantByteFirst) {
    // The expected bytes show the order: 1024 is 0x0400 and is stored as 00 04. The last case
    // starts with four zero bytes and writes four more at index 2, so two are overwritten and two
    // are added, giving six. Unlike the indexed putInt, putBytes with an index may grow the
    // buffer.
    struct Case {
        const char* what;
        std::function<void(ByteBuffer&)> write;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"putShort(1024)", [](ByteBuffer& b) { b.putShort(1024); }, {0x00, 0x04}},
        {"putInt(258)", [](ByteBuffer& b) { b.putInt(258); }, {0x02, 0x01, 0x00, 0x00}},
        {"putLong", [](ByteBuffer& b) { b.putLong(0x0102030405060708ULL); }, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"put and putChar", [](ByteBuffer& b) { b.put(static_cast<unsigned char>(0xff)); b.putChar('j'); }, {0xff, 'j'}},
        {"putFloat(1.0f)", [](ByteBuffer& b) { b.putFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3f}},
        {"putBytes", [](ByteBuffer& b) { const unsigned char d[] = {9, 8, 7}; b.putBytes(d, 3); }, {9, 8, 7}},
        {"putBytes at index overwrites from there",
         [](ByteBuffer& b) { b.putInt(0); const unsigned char d[] = {5, 6, 7, 8}; b.putBytes(d, 4, 2); },
         {0, 0, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        // 4096 only reserves room; the size starts at 0, or the comparison below would see extra
        // bytes.
        ByteBuffer buffer(4096);
        c.write(buffer);
        EXPECT_EQ(bytesOf(buffer), c.bytes) << c.what;
        EXPECT_EQ(buffer.getWritePos(), c.bytes.size()) << c.what;
    }
}

TEST(ByteBufferTest, ValuesReadBackAsWritten) {
    // The writes below take 2+4+8+4+8+1 = 27 bytes, so the buffer has to grow beyond the 16 it was
    // created with.
    ByteBuffer buffer(16);
    buffer.putShort(0xbeef);
    buffer.putInt(0xdeadbeef);
    buffer.putLong(0x1122334455667788ULL);
    buffer.putFloat(2.5f);
    buffer.putDouble(-0.125);
    buffer.putChar(-3);
    EXPECT_EQ(buffer.getShort(), 0xbeef);
    EXPECT_EQ(buffer.getInt(), 0xdeadbeefu);
    EXPECT_EQ(buffer.getLong(), 0x1122334455667788ULL);
    EXPECT_EQ(buffer.getFloat(), 2.5f);
    EXPECT_EQ(buffer.getDouble(), -0.125);
    // peek() leaves the byte in place for the getChar() that follows. The same byte reads as 253
    // here and as -3 there.
    EXPECT_EQ(buffer.peek(), static_cast<unsigned char>(-3));
    EXPECT_EQ(buffer.getChar(), -3);
    EXPECT_EQ(buffer.bytesRemaining(), 0);
    // Absolute reads leave the positions alone.
    EXPECT_EQ(buffer.getShort(0u), 0xbeef);
    // The int starts at index 2, right behind the two-byte short.
    EXPECT_EQ(buffer.getInt(2u), 0xdeadbeefu);
    EXPECT_EQ(buffer.getReadPos(), buffer.size());
}

TEST(ByteBufferTest, ReadsPastTheEndReturnZeroAndStillMove) {
    struct Case {
        const char* what;
        unsigned held;
        std::function<unsigned long long(ByteBuffer&)> read;
        int width;
    } cases[] = {
        {"getInt with 3 bytes", 3, [](ByteBuffer& b) { return b.getInt(); }, 4},
        {"getShort with 1 byte", 1, [](ByteBuffer& b) { return b.getShort(); }, 2},
        {"getLong with 7 bytes", 7, [](ByteBuffer& b) { return b.getLong(); }, 8},
        {"get on empty", 0, [](ByteBuffer& b) { return b.get(); }, 1},
        {"getDouble with 4 bytes", 4, [](ByteBuffer& b) { return static_cast<unsigned long long>(b.getDouble()); }, 8},
    };
    for (const auto& c : cases) {
        ByteBuffer buffer = filled(std::vector<unsigned char>(c.held, 0xab));
        // A value that is only partly there reads as 0; the bytes that do exist are not combined
        // into a partial number.
        EXPECT_EQ(c.read(buffer), 0u) << c.what;
        EXPECT_EQ(buffer.getReadPos(), static_cast<unsigned>(c.width)) << c.what;
        // Goes negative after an overrun: 3 bytes held and 4 read leave -1. Callers can use this
        // to notice a short message, so the result must stay signed.
        EXPECT_EQ(buffer.bytesRemaining(), static_cast<int>(c.held) - c.width) << c.what;
        EXPECT_EQ(buffer.peek(), 0) << c.what;
    }
    ByteBuffer three = filled({1, 2, 3});
    EXPECT_EQ(three.getInt(0u), 0u);
    EXPECT_EQ(three.get(2u), 3);
    EXPECT_EQ(three.get(3u), 0);
    unsigned char out[5];
    // Bulk reads differ from number reads: the available bytes are delivered and only the rest is
    // filled with 0. The reads above used an index, so this one still starts at byte 0.
    three.getBytes(out, 5);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 5), (std::vector<unsigned char>{1, 2, 3, 0, 0}));
}

TEST(ByteBufferTest, AbsoluteWritesNeverGrow) {
    struct Case {
        unsigned size;
        unsigned index;
        bool written;
    } cases[] = {
        {12, 10, false}, {14, 10, true}, {4, 0, true}, {3, 0, false}, {0, 0, false}, {14, 0xfffffffe, false},
    };
    for (const auto& c : cases) {
        ByteBuffer buffer(0);
        buffer.resize(c.size);
        buffer.putInt(7, c.index);
        EXPECT_EQ(buffer.size(), c.size) << c.size << "/" << c.index;
        // A rejected write leaves the write position where it was, while an accepted one moves it
        // behind the written value.
        EXPECT_EQ(buffer.getWritePos(), c.written ? c.index + 4 : 0u) << c.size << "/" << c.index;
        EXPECT_EQ(buffer.getInt(c.index), c.written ? 7u : 0u) << c.size << "/" << c.index;
    }
    ByteBuffer shortWrite(0);
    shortWrite.resize(2);
    shortWrite.putShort(0x0400, 0);
    EXPECT_EQ(bytesOf(shortWrite), (std::vector<unsigned char>{0x00, 0x04}));
    // Needs bytes 1 and 2 but only 1 exists, so nothing is written, not even the half that would
    // fit.
    shortWrite.putShort(1, 1);
    EXPECT_EQ(bytesOf(shortWrite), (std::vector<unsigned char>{0x00, 0x04}));
}

TEST(ByteBufferTest, CloneStartsAtZeroSoTheNextWriteOverwrites) {
    ByteBuffer original = filled({1, 2, 3, 4});
    original.getShort();
    // The caller owns the clone. Neither position is carried over from the original.
    std::unique_ptr<ByteBuffer> copy(original.clone());
    EXPECT_TRUE(copy->equals(&original));
    EXPECT_EQ(copy->getReadPos(), 0u);
    copy->put(static_cast<unsigned char>(9));
    EXPECT_EQ(bytesOf(*copy), (std::vector<unsigned char>{9, 2, 3, 4}));
    EXPECT_EQ(bytesOf(original), (std::vector<unsigned char>{1, 2, 3, 4}));
}

TEST(ByteBufferTest, EqualsNeedsSameSizeAndBytes) {
    ByteBuffer abc = filled({'a', 'b', 'c'});
    ByteBuffer ab = filled({'a', 'b'});
    ByteBuffer abd = filled({'a', 'b', 'd'});
    ByteBuffer abcAgain = filled({'a', 'b', 'c'});
    // Checked in both directions, since comparing only the shared bytes would call these two
    // equal.
    EXPECT_FALSE(abc.equals(&ab));
    EXPECT_FALSE(ab.equals(&abc));
    EXPECT_FALSE(abc.equals(&abd));
    EXPECT_TRUE(abc.equals(&abcAgain));
}

TEST(ByteBufferTest, ReplaceStopsAtZeroUnlessReplacingZero) {
    struct Case {
        unsigned char oldByte;
        unsigned char newByte;
        unsigned start;
        bool firstOnly;
        std::vector<unsigned char> result;
    } cases[] = {
        {'a', 'b', 0, false, {'b', 'x', 0, 'a'}},
        {0, 'z', 0, false, {'a', 'x', 'z', 'a'}},
        {'a', 'b', 1, false, {'a', 'x', 0, 'a'}},
        {'a', 'b', 3, false, {'a', 'x', 0, 'b'}},
        {'a', 'b', 9, false, {'a', 'x', 0, 'a'}},
    };
    for (const auto& c : cases) {
        ByteBuffer buffer = filled({'a', 'x', 0, 'a'});
        buffer.replace(c.oldByte, c.newByte, c.start, c.firstOnly);
        EXPECT_EQ(bytesOf(buffer), c.result) << int(c.oldByte) << " from " << c.start;
    }
    ByteBuffer many = filled({'a', 'a', 'a'});
    many.replace('a', 'b', 0, true);
    EXPECT_EQ(bytesOf(many), (std::vector<unsigned char>{'b', 'a', 'a'}));
}

TEST(ByteBufferTest, PutOtherCopiesEverythingAndSizeOpsResetPositions) {
    ByteBuffer other = filled({1, 2, 3});
    // Pushes the read position past the end, to show that put() copies the whole content and not
    // just what is left to read.
    other.getInt();
    ByteBuffer target(8);
    target.put(&other);
    // Source and target are the same object, so copying has to stop at the size held before the
    // call: three bytes become six.
    target.put(&target);
    EXPECT_EQ(bytesOf(target), (std::vector<unsigned char>{1, 2, 3, 1, 2, 3}));

    // Moves the read position to 2 so that the reset by resize() is visible.
    target.getShort();
    target.resize(8);
    EXPECT_EQ(target.size(), 8u);
    EXPECT_EQ(target.getReadPos(), 0u);
    EXPECT_EQ(target.getWritePos(), 0u);
    EXPECT_EQ(target.get(7u), 0);
    target.clear();
    EXPECT_EQ(target.size(), 0u);
    EXPECT_EQ(target.bytesRemaining(), 0);
}

TEST(ByteBufferTest, PrintFunctionsWriteTheirHeaderAndBody) {
    ByteBuffer buffer = filled({'h', 'i', 0xff});
    buffer.setName("frame");
    // Moves the read position to 1. The dumps must still list all three bytes, and printPosition,
    // which runs last, must still report 1, so printing neither follows nor changes the position.
    buffer.getChar();
    struct Case {
        std::function<void()> print;
        std::string output;
    } cases[] = {
        {[&] { buffer.printInfo(); }, "ByteBuffer frame Length: 3. Info Print\n"},
        {[&] { buffer.printHex(); }, "ByteBuffer frame Length: 3. Hex Print\n0x68 0x69 0xff \n"},
        {[&] { buffer.printDec(); }, "ByteBuffer frame Length: 3. Dec Print\n104 105 255 \n"},
        {[&] { buffer.printAscii(); }, "ByteBuffer frame Length: 3. ASCII Print\nh i \xff \n"},
        {[&] { buffer.printAH(); }, "ByteBuffer frame Length: 3. ASCII & Hex Print\n0x68 0x69 0xff \nh i \xff \n"},
        {[&] { buffer.printPosition(); }, "ByteBuffer frame Length: 3 Read Pos: 1. Write Pos: 3\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        c.print();
        // Pushes text still held by C stdio into the capture before it is read.
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    }
}
