#include <gtest/gtest.h>

#include "msocket/FrameEnvelope.h"
#include "msocket/FrameFormat.h"
#include "msocket/FrameSplitter.h"
#include "server/net/Connection.h"

using server::Connection;

namespace {

// What the client reads from a run of server frames: each frame's texts, by its own rules.
std::vector<std::vector<std::string>> clientRead(const std::vector<std::string>& frames) {
    std::vector<std::vector<std::string>> read;
    for (const std::string& frame : frames) {
        EXPECT_LE(frame.size(), msocket::MAX_SERVER_FRAME_SIZE);
        EXPECT_GE(frame.size(), Connection::MIN_FRAME_SIZE);
        auto* header = reinterpret_cast<const unsigned char*>(frame.data());
        int16_t length = static_cast<int16_t>(header[10] << 8 | header[11]);
        EXPECT_EQ(static_cast<size_t>(length) + 12, frame.size());
        std::vector<std::string> texts;
        EXPECT_EQ(msocket::readEnvelope(frame.data() + 12, static_cast<size_t>(length), false, texts),
                  msocket::EnvelopeStatus::Ok);
        read.push_back(texts);
    }
    return read;
}

}  // namespace

TEST(ConnectionFrames, AShortReplyIsPaddedToThirtyBytes) {
    for (const char* text : {"1", "", "1\x01" "1\x04" "1"}) {
        auto read = clientRead(Connection::framesFor({text}));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0], std::vector<std::string>{text});
    }
}

TEST(ConnectionFrames, ManyRepliesAreSplitIntoFramesTheClientCanRead) {
    std::vector<std::string> texts;
    for (int i = 0; i < 60; ++i) texts.push_back("300005\x01" "1\x04" + std::to_string(i) + "\x01" + std::string(700, 'x'));
    std::vector<std::string> frames = Connection::framesFor(texts);
    EXPECT_GT(frames.size(), 4u);
    std::vector<std::string> all;
    for (auto& frameTexts : clientRead(frames)) all.insert(all.end(), frameTexts.begin(), frameTexts.end());
    EXPECT_EQ(all, texts);  // every text once, in order
}
