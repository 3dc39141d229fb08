/*
 * Checks how packBatch turns a queue of requests into wire bytes: the header, the dropping of
 * repeats, the splitting of a large batch and the emptying of the queue. One test compares raw
 * bytes, while others pass the output to readAsServer, which takes it apart with FrameSplitter and
 * parseEnvelope. An atomic counter handed to the requests shows that packBatch deletes what it
 * takes, and a LogRecorder catches the log lines.
 */
#include "msocket/FrameWriter.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "msocket/FrameEnvelope.h"
#include "msocket/FrameSplitter.h"
#include "msocket/MessageText.h"

using namespace msocket;
using frametest::LogRecorder;
using frametest::TextRequest;

namespace {

// What the game server sees: the "v" texts of every frame, in order, and the frame sizes.
struct ServerView {
    std::vector<std::string> texts;
    std::vector<size_t> payloadSizes;
    bool damaged = false;
};

// Reads until the splitter has no further whole frame. Bytes left over at that point count as
// damage, because the output must end exactly on a frame boundary, and so does an envelope that
// fails to parse. Texts read before the damage are still returned.
ServerView readAsServer(const std::string& bytes) {
    ServerView view;
    FrameSplitter splitter(CLIENT_FRAME_LAYOUT, MAX_FRAME_PAYLOAD);
    splitter.append(bytes.data(), bytes.size());
    for (;;) {
        const auto result = splitter.next();
        if (result != FrameSplitter::Result::Frame) {
            view.damaged = result == FrameSplitter::Result::Damaged || splitter.buffered() != 0;
            return view;
        }
        view.payloadSizes.push_back(splitter.payload().size());
        const auto texts = parseEnvelope(splitter.payload().data(), splitter.payload().size());
        if (!texts) {
            view.damaged = true;
            return view;
        }
        view.texts.insert(view.texts.end(), texts->begin(), texts->end());
    }
}

}  // namespace

TEST(FrameWriterTest, LonePingIsThirtyExactBytes) {
    LogRecorder log;
    std::atomic<int> deletions{0};
    std::deque<IRequest*> queue{TextRequest::create("1", &deletions)};
    const std::string frame = packBatch(queue);

    // The explicit length 13 keeps the zero bytes, which would otherwise cut the string after its
    // first byte. 0x11 is 17, the size of the JSON text, and 0x19 is 25, the bytes after the first
    // five: 2 + 4 + 2 + 17.
    const std::string expected = std::string("\x01\x00\x00\x00\x19\x00\x04json\x00\x11", 13) + "{\"r\":[{\"v\":\"1\"}]}";
    EXPECT_EQ(frame.size(), 30u);
    EXPECT_EQ(frame, expected);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Sender start working", "Data need send: {\"v\":\"1\"}"}));
}

TEST(FrameWriterTest, RepeatsInOneBatchGoOutOnceInFirstOrder) {
    LogRecorder log;
    std::atomic<int> deletions{0};
    // The literals are split because a hex escape takes in every hex digit that follows it, so the
    // 3 would otherwise become part of the separator.
    const std::string a = std::string("62\x04") + "57\x01" "3\x01" "4";
    std::deque<IRequest*> queue{TextRequest::create(a, &deletions), TextRequest::create("300003", &deletions),
                                TextRequest::create(a, &deletions)};
    const ServerView view = readAsServer(packBatch(queue));

    EXPECT_EQ(view.texts, (std::vector<std::string>{a, "300003"}));
    EXPECT_EQ(deletions, 3);
    const std::string entryA = "{\"v\":\"" + a + "\"}";
    // The repeat is reported before either send line, so this also fixes that duplicates are
    // sorted out before the entries are logged.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Sender start working",
                               "Duplicate message: " + entryA + ". We'll ignore it",
                               "Data need send: " + entryA,
                               "Data need send: {\"v\":\"300003\"}",
                           }));

    // The same request in the next batch goes out again.
    std::deque<IRequest*> next{TextRequest::create(a)};
    EXPECT_EQ(readAsServer(packBatch(next)).texts, (std::vector<std::string>{a}));
}

TEST(FrameWriterTest, OversizedBatchBecomesSeveralFramesLosingNothing) {
    LogRecorder log;
    std::atomic<int> deletions{0};
    std::deque<IRequest*> queue;
    std::vector<std::string> sent;
    for (int i = 0; i < 3000; ++i) {
        sent.push_back("1300\x04" + std::to_string(i) + "\x01" + std::string(60, 'a' + i % 26));
        queue.push_back(TextRequest::create(sent.back(), &deletions));
    }
    // The text has 5 + 2 + 70000 = 70007 characters, and the eight of {"v":""} around it make the
    // 70015 in the expected log line. It is dropped yet still deleted, hence 3001 deletions for
    // 3000 texts received.
    const std::string tooLong = "1300\x04" "1\x01" + std::string(70000, 'z');
    queue.push_back(TextRequest::create(tooLong, &deletions));

    const ServerView view = readAsServer(packBatch(queue));
    EXPECT_FALSE(view.damaged);
    EXPECT_EQ(view.texts, sent);
    EXPECT_GT(view.payloadSizes.size(), 1u);
    for (size_t size : view.payloadSizes) {
        EXPECT_LE(size, MAX_FRAME_PAYLOAD);
    }
    EXPECT_EQ(deletions, 3001);
    EXPECT_TRUE(log.containsPrefix("Message too long for one frame (70015 bytes). It is dropped"));
}

TEST(FrameWriterTest, TypedQuotesAndBackslashesReachTheServerIntact) {
    const std::string typed = "say \"hi\" \\o/";
    std::deque<IRequest*> queue{TextRequest::create("1300\x04" "9\x01" + escapeUserText(typed))};
    const ServerView view = readAsServer(packBatch(queue));
    // Asserted rather than expected, because the next line indexes texts[0].
    ASSERT_EQ(view.texts.size(), 1u);
    EXPECT_EQ(split(split(view.texts[0], SEP_BODY)[1], SEP_FIELD)[1], typed);
}

TEST(FrameWriterTest, EmptyQueueWritesNothing) {
    LogRecorder log;
    std::deque<IRequest*> queue;
    EXPECT_EQ(packBatch(queue), "");
    EXPECT_TRUE(log.lines().empty());
}
