/*
 * Checks the envelope, a JSON object whose "r" array holds message texts under "v", and the frames
 * that carry it in both directions. Texts are written to envelopes, packed into length-prefixed
 * frames, cut up by FrameSplitter and read back, and the result has to equal the input. The
 * client's envelopes carry control bytes raw, the server's carry them escaped, so reading has a
 * lenient and a strict mode. Malformed input has to end in a status or an empty result. The
 * closing test holds the shortcut for compact envelopes against the full parser.
 */
#include "msocket/FrameEnvelope.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "msocket/FrameFormat.h"
#include "msocket/FrameSplitter.h"

using namespace msocket;

// The separators 0x04 and 0x01 stand unescaped inside the JSON strings, which strict JSON forbids,
// yet parseEnvelope accepts them. Ordinary escapes are still decoded: \" becomes a quote and a
// doubled backslash a single one.
TEST(FrameEnvelopeTest, ServerReadsTheClientsRawSeparators) {
    const std::string payload = std::string("{\"r\":[{\"v\":\"62\x04") + "57\x01" "3\"},{\"v\":\"1300\x04" "9\x01" "a \\\"b\\\" \\\\\"}]}";
    const auto texts = parseEnvelope(payload.data(), payload.size());
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(*texts, (std::vector<std::string>{std::string("62\x04") + "57\x01" "3", "1300\x04" "9\x01" "a \"b\" \\"}));
}

TEST(FrameEnvelopeTest, ServerRejectsWhatIsNoEnvelope) {
    // Nesting of 100000 levels would exhaust the stack of a parser that recurses without a limit.
    // The array, the object and the properly closed form are all tried, since the last one can't
    // be turned down for being cut short.
    const std::string deep(100000, '[');
    const std::string deepObject = [] {
        std::string text;
        for (int i = 0; i < 100000; ++i) {
            text += "{\"r\":";
        }
        return text;
    }();
    const std::string closedDeep = std::string(100000, '[') + std::string(100000, ']');
    const std::string notEnvelopes[] = {
        "", "[]", "{}", "{\"r\":1}", "{\"r\":[]", "{\"r\":[{\"v\":\"1", "\x01", "{\"r\":[]}\x02", deep, deepObject,
        closedDeep,
    };
    for (const std::string& payload : notEnvelopes) {
        EXPECT_FALSE(parseEnvelope(payload.data(), payload.size()).has_value()) << payload.substr(0, 20);
        std::vector<std::string> texts;
        // The strict reader gets the same input, so neither entry point may accept what the other
        // refuses. The message is cut to 20 characters because some payloads are 100000 bytes and
        // longer.
        EXPECT_NE(readEnvelope(payload.data(), payload.size(), false, texts), EnvelopeStatus::Ok) << payload.substr(0, 20);
    }
    // Elements that are not objects with a string "v" are skipped, the rest kept.
    const std::string mixed = "{\"r\":[1,{\"v\":2},{\"x\":\"3\"},{\"v\":\"4\"},[[[[]]]],{\"v\":\"5\",\"v2\":6}]}";
    const auto texts = parseEnvelope(mixed.data(), mixed.size());
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(*texts, (std::vector<std::string>{"4", "5"}));
}

TEST(FrameEnvelopeTest, ServerEnvelopeRoundTripsEveryByteThroughTheStrictReader) {
    std::string allBytes;
    // Starts at 1; the zero byte is covered by "a\0b", which needs its explicit length of 3
    // because a plain literal would end at the zero. The upper half of the bytes isn't valid UTF-8
    // in this order and still has to come back unchanged.
    for (int c = 1; c < 256; ++c) {
        allBytes += static_cast<char>(c);
    }
    const std::vector<std::string> texts = {
        std::string("100001\x01" "1\x04") + "77\x01" "Zoë \"Z\"\x01" "1200", allBytes, "", std::string("a\0b", 3),
    };
    const std::string envelope = writeServerEnvelope(texts);
    for (char c : envelope) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and fail the
        // comparison.
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "raw control byte in the server's envelope";
    }
    std::vector<std::string> read;
    ASSERT_EQ(readEnvelope(envelope.data(), envelope.size(), false, read), EnvelopeStatus::Ok);
    EXPECT_EQ(read, texts);
    EXPECT_EQ(writeServerEnvelope({"3\x01" "1"}), "{\"r\":[{\"v\":\"3\\u00011\"}]}");
}

TEST(FrameEnvelopeTest, ServerFramesStayWithinTheClientsReadBuffer) {
    std::vector<std::string> texts;
    for (int i = 0; i < 500; ++i) {
        // Each 0x02 takes six bytes once escaped, so a text with 299 of them needs about 1800
        // bytes in the envelope. Sizes this uneven make a packer that counts unescaped bytes
        // overrun the limit.
        texts.push_back(std::string("300006\x01" "1\x04") + std::to_string(i) + std::string(i % 300, '\x02'));
    }
    const std::vector<std::string> frames = packServerFrames(texts);
    EXPECT_GT(frames.size(), 1u);
    std::vector<std::string> read;
    for (const std::string& frame : frames) {
        EXPECT_LE(frame.size(), MAX_SERVER_FRAME_SIZE);
        FrameSplitter splitter(SERVER_FRAME_LAYOUT, RECEIVE_BUFFER_SIZE);
        splitter.append(frame.data(), frame.size());
        ASSERT_EQ(splitter.next(), FrameSplitter::Result::Frame);
        // Nothing may be left over: each string returned by packServerFrames is exactly one frame.
        EXPECT_EQ(splitter.buffered(), 0u);
        std::vector<std::string> part;
        ASSERT_EQ(readEnvelope(splitter.payload().data(), splitter.payload().size(), false, part), EnvelopeStatus::Ok);
        read.insert(read.end(), part.begin(), part.end());
    }
    // The parts are joined in frame order, so this proves that no text was lost, doubled, split or
    // moved by the packing.
    EXPECT_EQ(read, texts);
    EXPECT_TRUE(packServerFrames({}).empty());

    // Exactly at the limit is one frame; a byte more cannot be sent at all.
    const size_t fits = MAX_SERVER_FRAME_SIZE - SERVER_FRAME_HEADER_SIZE - 16;
    // The 16 bytes taken off are the envelope around a single text, {"r":[{"v":""}]}, and 'x'
    // needs no escaping, so the text fills the frame to the last byte.
    EXPECT_EQ(packServerFrames({std::string(fits, 'x')}).at(0).size(), MAX_SERVER_FRAME_SIZE);
    EXPECT_THROW(packServerFrames({std::string(fits + 1, 'x')}), std::length_error);
    EXPECT_THROW(packServerFrames({std::string(4000, '\x01')}), std::length_error);  // 6 bytes each escaped
    // Counts the payload alone, without an envelope: 9989 bytes and the 12 header bytes make
    // 10001, one more than a frame may have.
    EXPECT_THROW(encodeServerFrame(std::string(9989, ' ')), std::length_error);
}

TEST(FrameSplitterTest, ClientFramesCutAnywhereComeOutWhole) {
    const std::string first = encodeClientFrame("{\"r\":[{\"v\":\"1\"}]}");
    const std::string second = encodeClientFrame(std::string(300, 'p'));
    const std::string stream = first + second;
    // Both ends are included, so at cut 0 and at the full size one of the two parts is empty, and
    // appending nothing has to be harmless.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        FrameSplitter splitter(CLIENT_FRAME_LAYOUT, MAX_FRAME_PAYLOAD);
        std::vector<std::string> payloads;
        for (const std::string& part : {stream.substr(0, cut), stream.substr(cut)}) {
            splitter.append(part.data(), part.size());
            while (splitter.next() == FrameSplitter::Result::Frame) {
                payloads.emplace_back(splitter.payload());
            }
        }
        // The client's header is 13 bytes long, so substr(13) is the bare payload of each frame.
        EXPECT_EQ(payloads, (std::vector<std::string>{first.substr(13), second.substr(13)})) << "cut at " << cut;
        EXPECT_EQ(splitter.position(), stream.size());
    }
}

TEST(FrameSplitterTest, ClientHeaderMustBeWhatTheClientWrites) {
    const std::string good = encodeClientFrame("{\"r\":[]}");
    struct Case {
        size_t index;
        char value;
    } cases[] = {{0, 0x02}, {4, 0x11}, {6, 0x05}, {7, 'J'}, {12, 0x09}};
    // Each case starts from a fresh good frame and a fresh splitter and changes one header byte,
    // so a Damaged result can only come from that byte.
    for (const auto& c : cases) {
        std::string bad = good;
        bad[c.index] = c.value;
        FrameSplitter splitter(CLIENT_FRAME_LAYOUT, MAX_FRAME_PAYLOAD);
        splitter.append(bad.data(), bad.size());
        EXPECT_EQ(splitter.next(), FrameSplitter::Result::Damaged) << "byte " << c.index;
    }
    // A server header skips those checks and reads its length as signed.
    std::string server = encodeServerFrame("{}");
    server[0] = 'x';
    FrameSplitter lenient(SERVER_FRAME_LAYOUT, RECEIVE_BUFFER_SIZE);
    lenient.append(server.data(), server.size());
    EXPECT_EQ(lenient.next(), FrameSplitter::Result::Frame);
    EXPECT_EQ(lenient.payload(), "{}");
    // Byte 10 is the high half of the length and byte 11 still holds 2, so the field reads 0x8002.
    // As a signed 16-bit number that is 32770 - 65536 = -32766, and a negative length counts as
    // damage.
    server[10] = '\x80';
    lenient.append(server.data(), server.size());
    EXPECT_EQ(lenient.next(), FrameSplitter::Result::Damaged);
    EXPECT_EQ(lenient.lengthField(), -32766);
}

// Envelopes of the writers' compact shape are read by a shortcut, everything else by the full
// parser. A leading blank sends the same payload down the full parser, so both must agree on
// every one of these, in both modes, and one reader must give each read's texts alone.
TEST(FrameEnvelopeTest, CompactShortcutAgreesWithTheFullParser) {
    const std::string payloads[] = {
        "{\"r\":[]}",
        "{\"r\":[{\"v\":\"\"}]}",
        "{\"r\":[{\"v\":\"60\\u00011\\u00047\\u0003Capital?\"},{\"v\":\"1\\u00011\"}]}",
        "{\"r\":[{\"v\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"}]}",
        "{\"r\":[{\"v\":\"\\u0000\\u007f\\u007F\\u0041\"}]}",
        "{\"r\":[{\"v\":\"\\u0080\\u00e9\\u20ac\\ud83d\\ude00\"}]}",  // beyond one byte: full parser only
        "{\"r\":[{\"v\":\"Zo\xc3\xab\"}]}",
        std::string("{\"r\":[{\"v\":\"62\x04" "57\x01" "3\"}]}"),  // raw separators: the client's envelope
        "{\"r\":[{\"v\":\"x\",\"v\":\"y\"}]}",
        "{\"r\":[{\"v\":\"x\"}],\"r\":[{\"v\":\"y\"}]}",
        "{\"r\":[{\"v\":\"x\"}]}]",
        "{\"r\":[{\"v\":\"x\"}]",
        "{\"r\":[{\"v\":\"x\"},]}",
        "{\"r\":[{\"v\":\"x\"}{\"v\":\"y\"}]}",
        "{\"r\":[{\"v\":\"x\\q\"}]}",
        "{\"r\":[{\"v\":\"x\\u00g1\"}]}",
        "{\"r\":[{\"v\":\"tab\there\"}]}",
        "{\"r\":[{\"v\":\"x\"}]}\n",
        "{\"r\":[{\"v\":\"cut",
    };
    // One reader is used for the whole run on purpose: texts left over from an earlier payload
    // would show up as a difference in a later one.
    EnvelopeReader reader;
    for (bool raw : {false, true}) {
        for (const std::string& payload : payloads) {
            const std::string spaced = " " + payload;
            const EnvelopeStatus compact = reader.read(payload.data(), payload.size(), raw);
            std::vector<std::string> compactTexts;
            for (size_t i = 0; i < reader.size(); ++i) {
                // Copied out before the second read, which replaces what the reader holds.
                compactTexts.push_back(reader[i]);
            }
            const EnvelopeStatus full = reader.read(spaced.data(), spaced.size(), raw);
            std::vector<std::string> fullTexts;
            for (size_t i = 0; i < reader.size(); ++i) {
                fullTexts.push_back(reader[i]);
            }
            EXPECT_EQ(compact, full) << raw << " " << testing::PrintToString(payload);
            EXPECT_EQ(compactTexts, fullTexts) << raw << " " << testing::PrintToString(payload);
        }
    }
    // A sample of the expected texts, so agreement is not agreement on nothing.
    const std::string three = "{\"r\":[{\"v\":\"60\\u00011\"},{\"v\":\"a\\\"b\"},{\"v\":\"\\u00e9\"}]}";
    ASSERT_EQ(reader.read(three.data(), three.size(), false), EnvelopeStatus::Ok);
    ASSERT_EQ(reader.size(), 3u);
    EXPECT_EQ(reader[0], "60\x01" "1");
    EXPECT_EQ(reader[1], "a\"b");
    EXPECT_EQ(reader[2], "\xc3\xa9");
    const std::string one = "{\"r\":[{\"v\":\"z\"}]}";
    ASSERT_EQ(reader.read(one.data(), one.size(), false), EnvelopeStatus::Ok);
    // Three texts were held before this read; the size has to drop to 1 rather than keep the old
    // entries behind the new one.
    ASSERT_EQ(reader.size(), 1u);
    EXPECT_EQ(reader[0], "z");
    const std::string raw = std::string("{\"r\":[{\"v\":\"62\x04" "5\"}]}");
    // The same raw 0x04 that the lenient mode takes is an error in strict mode, and a failed read
    // leaves no texts, not even those of the read before.
    EXPECT_EQ(reader.read(raw.data(), raw.size(), false), EnvelopeStatus::ParseError);
    EXPECT_EQ(reader.size(), 0u);
}
