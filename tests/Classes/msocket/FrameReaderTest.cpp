/*
 * Feeds bytes to a FrameReader the way a socket would and compares the responses it hands out with
 * the ones expected. The bytes pass from frame to envelope to message text, and the code in front
 * of each text picks the prototype that parses it; the callback records the outcome and releases
 * the response. The cases cover cuts at any place, several frames in one read, and how much is
 * lost at each kind of error: one text, the rest of a frame, the rest of a read or the whole
 * buffer. Log lines are checked too, as their wording and counts are part of the expected
 * behaviour.
 */
#include "msocket/FrameReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FrameTestSupport.h"
#include "msocket/FrameEnvelope.h"
#include "msocket/FrameFormat.h"
#include "network/TCPServerSocket.h"
#include "network/TCPSocket.h"

using namespace msocket;
using frametest::BodyResponse;
using frametest::LogRecorder;

namespace {

std::string serverFrame(const std::vector<std::string>& texts) {
    return encodeServerFrame(writeServerEnvelope(texts));
}

// A server frame around any payload, sound JSON or not.
std::string rawFrame(const std::string& payload) {
    return encodeServerFrame(payload);
}

// A copy of what a response carried. The response itself is released inside the callback, so the
// tests can't keep pointers to it.
struct Received {
    int msgId;
    bool success;
    std::string body;
    std::string message;
    bool operator==(const Received&) const = default;
};

// Lets a failed comparison print the fields in place of raw bytes.
std::ostream& operator<<(std::ostream& out, const Received& r) {
    return out << "{" << r.msgId << ", " << r.success << ", '" << r.body << "', '" << r.message << "'}";
}

class FrameReaderTest : public testing::Test {
protected:
    // Code 42 is left out on purpose; the tests use it as the message that nobody handles.
    FrameReaderTest() {
        for (int code : {3, 7, 60, 1300, 9999, 300005}) {
            handlers[code] = new BodyResponse;
        }
    }
    ~FrameReaderTest() override {
        // The map holds plain pointers, so the reference each prototype got from new is given back
        // here. Readers are local to the test bodies and are gone by then.
        for (auto& [code, prototype] : handlers) {
            prototype->release();
        }
    }

    std::unique_ptr<FrameReader> makeReader() {
        return std::make_unique<FrameReader>(handlers, [this](IResponse* response) {
            // The cast holds because every prototype in the map is a BodyResponse. The callback
            // owns the response it gets: it copies the fields first and then releases it, and
            // without the release each message would leak.
            auto* body = static_cast<BodyResponse*>(response);
            received.push_back({body->msgId, body->success, body->body, body->message});
            response->release();
        });
    }

    void feed(FrameReader& reader, const std::string& bytes) { reader.feed(bytes.data(), bytes.size()); }

    std::map<int, IResponse*> handlers;
    std::vector<Received> received;
    LogRecorder log;
    std::vector<std::string> heard;
};

// A text is the code, 0x01, the status, 0x04 and the body. Status 1 means success, so this one
// arrives as {1300, true, "hello", ""}.
const std::string CHAT = std::string("1300\x01" "1\x04") + "hello";
const std::string QUESTION = std::string("60\x01" "1\x04") + "7\x03" "Capital?";
const Received CHAT_RECEIVED{1300, true, "hello", ""};
const Received QUESTION_RECEIVED{60, true, "7\x03" "Capital?", ""};

}  // namespace

TEST_F(FrameReaderTest, TwoFramesCutAtEveryBytePosition) {
    const std::string stream = serverFrame({CHAT}) + serverFrame({QUESTION});
    // Runs from 1 to the last byte but one, so both reads have data. The cuts fall inside headers,
    // inside payloads and exactly between the frames, and the responses have to be the same each
    // time.
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        received.clear();
        auto reader = makeReader();
        feed(*reader, stream.substr(0, cut));
        feed(*reader, stream.substr(cut));
        EXPECT_EQ(received, (std::vector<Received>{CHAT_RECEIVED, QUESTION_RECEIVED})) << "cut at " << cut;
        EXPECT_EQ(reader->buffered(), 0u);
    }
    EXPECT_EQ(log.count("ParseError"), 0);

    received.clear();
    auto byteByByte = makeReader();
    for (char byte : stream) {
        // The extreme case: no read holds more than one byte, so every header and payload has to
        // be put together from the buffer.
        byteByByte->feed(&byte, 1);
    }
    EXPECT_EQ(received, (std::vector<Received>{CHAT_RECEIVED, QUESTION_RECEIVED}));
}

TEST_F(FrameReaderTest, SeveralFramesInOneReadAreAllProcessedAndLogged) {
    const std::string first = serverFrame({CHAT});
    const std::string second = serverFrame({QUESTION, CHAT});
    auto reader = makeReader();
    feed(*reader, first + second);

    EXPECT_EQ(received, (std::vector<Received>{CHAT_RECEIVED, QUESTION_RECEIVED, CHAT_RECEIVED}));
    // The logged total is the size of the whole read, not of one frame, and therefore appears
    // unchanged in the lines of both frames.
    const int total = static_cast<int>(first.size() + second.size());
    const std::string firstPayload = first.substr(12);
    EXPECT_EQ(log.count("Received total bytes: " + std::to_string(total) + " data with length: " +
                        std::to_string(firstPayload.size()) + " with offset: 0"),
              1);
    // The offset is where the frame starts in the read, header included, so the second frame's is
    // the full size of the first. The length leaves out the 12 header bytes.
    EXPECT_EQ(log.count("Received total bytes: " + std::to_string(total) + " data with length: " +
                        std::to_string(second.size() - 12) + " with offset: " + std::to_string(first.size())),
              1);
    EXPECT_EQ(log.count("Data: " + firstPayload), 1);
    EXPECT_EQ(log.count("Msg with Id: 1300"), 2);
}

TEST_F(FrameReaderTest, ParseErrorCostsTheRestOfItsReadOnly) {
    auto reader = makeReader();
    // The JSON breaks off inside a string, but the frame's length field matches the payload. Only
    // the envelope is broken, so the reader still knows where the next frame begins.
    const std::string bad = rawFrame("{\"r\":[{\"v\":\"1300");
    const std::string good = serverFrame({CHAT});
    const std::string next = serverFrame({QUESTION});

    feed(*reader, bad + next);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(log.count("ParseError"), 1);

    // Earlier frames of the read are delivered, the broken one and the rest are not.
    feed(*reader, good + bad + good);
    EXPECT_EQ(received, (std::vector<Received>{CHAT_RECEIVED}));
    EXPECT_EQ(log.count("ParseError"), 2);

    // A frame that begins in the failed read but ends in the next one is dropped as well; the
    // framing stays in step, so the frame after it arrives.
    received.clear();
    // The 20 bytes are the 12 of the header and the first 8 of the payload, so the reader has to
    // remember across reads that this frame belongs to a failed one.
    feed(*reader, bad + next.substr(0, 20));
    feed(*reader, next.substr(20) + good);
    EXPECT_EQ(received, (std::vector<Received>{CHAT_RECEIVED}));
    EXPECT_EQ(reader->buffered(), 0u);
}

TEST_F(FrameReaderTest, MessageTextsBecomeResponses) {
    struct Case {
        std::string text;
        std::vector<Received> delivered;
    } cases[] = {
        // No 0x04 at all: parsed as a failure with an empty body.
        {"300005\x01" "1", {{300005, false, "", ""}}},
        {std::string("300005\x01" "1\x04") + "42\x01" "Ann", {{300005, true, "42\x01" "Ann", ""}}},
        {std::string("9999\x01" "0\x04") + "expired", {{9999, false, "", "expired"}}},
        // A missing status is a failure; the body is still kept as the failure text.
        {std::string("3\x04") + "back", {{3, false, "", "back"}}},
        {"7", {{7, false, "", ""}}},
        // Pieces after the body are ignored.
        {std::string("60\x01" "1\x04") + "a\x04" "b", {{60, true, "a", ""}}},
        // Codes without a handler are skipped.
        {"42\x01" "1", {}},
        {"", {}},
        {"\x04", {}},
    };
    for (const auto& c : cases) {
        received.clear();
        log.clear();
        auto reader = makeReader();
        // CHAT follows each text in the same envelope: whatever happens to the text under test,
        // the one after it still has to be delivered.
        feed(*reader, serverFrame({c.text, CHAT}));
        std::vector<Received> expected = c.delivered;
        expected.push_back(CHAT_RECEIVED);
        EXPECT_EQ(received, expected) << testing::PrintToString(c.text);
    }
    log.clear();
    auto reader = makeReader();
    feed(*reader, serverFrame({"42\x01" "1"}));
    EXPECT_EQ(log.count("Msg with Id: 42"), 1);
    EXPECT_EQ(log.count("Do not have Handler with msgId: 42"), 1);
}

TEST_F(FrameReaderTest, PingReplyEndsItsFrameButNotTheRead) {
    auto reader = makeReader();
    // Code 1 is the ping reply. The QUESTION behind it in the same frame is dropped, while the one
    // in the next frame of the same read arrives, hence a single QUESTION in the result.
    feed(*reader, serverFrame({CHAT, "1\x01" "1", QUESTION}) + serverFrame({QUESTION}));
    EXPECT_EQ(received, (std::vector<Received>{CHAT_RECEIVED, QUESTION_RECEIVED}));
    EXPECT_EQ(log.count("Server responsed ping request. You living!"), 1);
}

TEST_F(FrameReaderTest, DamagedLengthDropsWhatIsBuffered) {
    struct Case {
        unsigned char high;
        unsigned char low;
    } cases[] = {{0xff, 0xff}, {0x80, 0x00}, {0x27, 0x11} /* 10001 */, {0x4e, 0x20} /* 20000 */};
    for (const auto& c : cases) {
        received.clear();
        log.clear();
        auto reader = makeReader();
        std::string damaged = serverFrame({CHAT});
        // Bytes 10 and 11 hold the length, high byte first and signed: ff ff is -1, 80 00 is
        // -32768, and 27 11 is 39 * 256 + 17 = 10001. Negative lengths and lengths that can't fit
        // the read buffer are both damage.
        damaged[10] = static_cast<char>(c.high);
        damaged[11] = static_cast<char>(c.low);
        feed(*reader, serverFrame({QUESTION}) + damaged + serverFrame({CHAT}));
        // The frame before the damage is delivered. The sound one behind it is lost, since without
        // a usable length its start can't be found.
        EXPECT_EQ(received, (std::vector<Received>{QUESTION_RECEIVED})) << int(c.high) << "," << int(c.low);
        EXPECT_TRUE(log.containsPrefix("Damaged stream: payload length ")) << int(c.high) << "," << int(c.low);
        EXPECT_EQ(reader->buffered(), 0u);

        // The next read starts afresh.
        feed(*reader, serverFrame({CHAT}));
        EXPECT_EQ(received, (std::vector<Received>{QUESTION_RECEIVED, CHAT_RECEIVED}));
    }
    // The largest length the read buffer allows is still a frame.
    auto reader = makeReader();
    // With its 12 header bytes this frame has 10000 bytes. Only the first 40 are fed, so the
    // header is judged while the payload is incomplete, and the bytes must wait in the buffer
    // instead of being dropped as damage.
    feed(*reader, rawFrame(std::string(9988, ' ')).substr(0, 40));
    EXPECT_FALSE(log.containsPrefix("Damaged stream: payload length 9988"));
    EXPECT_EQ(reader->buffered(), 40u);
}

TEST_F(FrameReaderTest, ShortReadsAreKeptAndCompleteShortFramesDelivered) {
    // A complete 29-byte frame alone in its read is delivered.
    const std::string shortFrame = rawFrame("{\"r\":[{\"v\":\"7\"}]}");
    // 12 header bytes and 17 of JSON, one less than the 30 of the log message, so the size of a
    // read alone must not decide whether a frame is looked for.
    ASSERT_EQ(shortFrame.size(), 29u);
    auto reader = makeReader();
    feed(*reader, shortFrame);
    EXPECT_EQ(received, (std::vector<Received>{{7, false, "", ""}}));
    EXPECT_EQ(log.count("Total bytes received < 30"), 0);

    // A short read without a whole frame logs, prints its bytes from index 12 and keeps them.
    const std::string frame = serverFrame({CHAT});
    testing::internal::CaptureStdout();
    // The 15 bytes are the header and three of the payload: an opening brace, a quote and an r,
    // each printed with a blank after it.
    feed(*reader, frame.substr(0, 15));
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "{ \" r \n");
    EXPECT_EQ(log.count("Total bytes received < 30"), 1);
    feed(*reader, frame.substr(15));
    EXPECT_EQ(received.back(), CHAT_RECEIVED);
}

TEST_F(FrameReaderTest, MalformedEnvelopesNeverCrash) {
    // 9980 brackets stay below the 9988 bytes that a payload may have, even with the five
    // characters of {"r": put in front, so the nesting reaches the JSON parser instead of failing
    // at the frame size.
    const std::string deep(9980, '[');
    const std::string payloads[] = {
        "",
        "[]",
        "5",
        "\"r\"",
        "null",
        "{\"r\":5}",
        "{\"r\":{}}",
        "{\"r\":\"v\"}",
        "{\"q\":[{\"v\":\"1300\\u00011\"}]}",
        "{\"r\":[5,\"x\",null,[],{\"v\":5},{\"v\":[]},{\"v\":{}},{\"w\":\"1300\\u00011\"}]}",
        "{\"r\":[{\"v\":\"1300\\u00011",
        "{\"r\":[{\"v\":\"1300\x01" "1\"}]}",  // raw control byte: standard JSON rejects it
        std::string("{\"r\":[{\"v\":\"13\0" "00\"}]}", 20),
        "{\"r\":[{\"v\":\"\\ud800\"}]}",
        "{\"r\":[]} trailing",
        deep,
        "{\"r\":" + deep,
        std::string(9988, '{'),
        "\xff\xfe\x00\x01",
    };
    for (const std::string& payload : payloads) {
        received.clear();
        auto reader = makeReader();
        feed(*reader, rawFrame(payload));
        // Holds for every payload, whether the JSON is broken or merely has the wrong shape. The
        // good frame below goes to the same reader, so state left by a failure would show.
        EXPECT_TRUE(received.empty()) << testing::PrintToString(payload.substr(0, 40));
        // Whatever it was, the following read is read normally.
        feed(*reader, serverFrame({CHAT}));
        EXPECT_EQ(received, (std::vector<Received>{CHAT_RECEIVED})) << testing::PrintToString(payload.substr(0, 40));
    }
}

TEST_F(FrameReaderTest, FramesFromARealConnectionInOddChunks) {
    std::vector<std::string> texts;
    std::vector<Received> expected;
    for (int i = 0; i < 200; ++i) {
        texts.push_back(std::string("1300\x01" "1\x04") + "line " + std::to_string(i) + std::string(i % 50, '.'));
        // The code, 0x01, the status and 0x04 take seven bytes, so substr(7) is the body.
        expected.push_back({1300, true, texts.back().substr(7), ""});
    }
    std::string stream;
    for (const std::string& frame : packServerFrames(texts)) {
        stream += frame;
    }

    TCPServerSocket server("127.0.0.1", 0);
    // Connects before the other thread calls accept(); the connection waits in the listening
    // socket's queue until then.
    TCPSocket client("127.0.0.1", server.getLocalPort());
    std::thread peer([&] {
        std::unique_ptr<TCPSocket> connection(server.accept());
        // Odd chunk sizes make the reads end inside headers and payloads.
        for (size_t at = 0, chunk = 1; at < stream.size(); at += chunk, chunk = chunk * 7 % 997 + 1) {
            // The chunk sizes run 1, 8, 57, 400, 807 and so on, between 1 and 997, and min() trims
            // the last one to what is left of the stream.
            connection->send(stream.data() + at, static_cast<int>(std::min(chunk, stream.size() - at)));
        }
    });
    auto reader = makeReader();
    char buffer[RECEIVE_BUFFER_SIZE];
    for (;;) {
        const int n = client.recv(buffer, sizeof(buffer));
        // The peer's socket is closed when its thread's unique_ptr goes out of scope after the
        // last chunk. recv then returns 0, which is the only normal way out of this loop.
        if (n == 0) {
            break;
        }
        reader->feed(buffer, static_cast<size_t>(n));
    }
    peer.join();
    EXPECT_EQ(received, expected);
    EXPECT_EQ(reader->buffered(), 0u);
}

// With the log muted nothing is formatted, but every frame is still read and delivered; once a
// sink listens again the reading lines come back.
TEST_F(FrameReaderTest, MutedLogChangesNothingButTheLines) {
    auto reader = makeReader();
    // An empty sink counts as muted, which the ASSERT confirms before the muted path is exercised.
    engine::setLogSink({});
    ASSERT_TRUE(engine::isLogMuted());
    feed(*reader, serverFrame({CHAT, "42\x01" "1"}) + serverFrame({QUESTION}));
    EXPECT_EQ(received, (std::vector<Received>{CHAT_RECEIVED, QUESTION_RECEIVED}));

    log.clear();
    // The lines now go to heard rather than to the recorder, so the two searches below can only
    // find what was logged after the sink came back.
    engine::setLogSink([this](const std::string& line) { heard.push_back(line); });
    feed(*reader, serverFrame({"42\x01" "1"}));
    EXPECT_NE(std::find(heard.begin(), heard.end(), "Msg with Id: 42"), heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), "Do not have Handler with msgId: 42"), heard.end());
}
