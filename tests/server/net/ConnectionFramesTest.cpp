#include <gtest/gtest.h>

#include <map>

#include "msocket/FrameFormat.h"
#include "msocket/FrameReader.h"
#include "server/net/Connection.h"

using server::Connection;

namespace {

const std::string PING_REPLY = "1\x01" "1\x04" "1";

std::string question(int n) { return "60\x01" "1\x04" + std::to_string(n) + "\x01" "Question?"; }

// The texts the client takes up from a run of server frames, by its own reader's rules, with a
// check of every frame's size against what the client can read.
std::vector<std::string> clientRead(const std::vector<std::string>& frames) {
    static const std::map<int, msocket::IResponse*> noHandlers;
    std::vector<std::string> read;
    msocket::FrameReader reader(noHandlers, [](msocket::IResponse*) {});
    reader.setTextObserver([&read](const std::string& text) { read.push_back(text); });
    for (const std::string& frame : frames) {
        EXPECT_LE(frame.size(), msocket::MAX_SERVER_FRAME_SIZE);
        EXPECT_GE(frame.size(), Connection::MIN_FRAME_SIZE);
        reader.feed(frame.data(), frame.size());
    }
    EXPECT_EQ(reader.buffered(), 0u);
    return read;
}

}  // namespace

TEST(ConnectionFrames, AShortReplyIsPaddedToThirtyBytes) {
    for (const char* text : {"1", "", "1\x01" "1\x04" "1"}) {
        std::vector<std::string> frames = Connection::framesFor({text});
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(clientRead(frames), std::vector<std::string>{text});
    }
}

TEST(ConnectionFrames, ManyRepliesAreSplitIntoFramesTheClientCanRead) {
    std::vector<std::string> texts;
    for (int i = 0; i < 60; ++i) texts.push_back("300005\x01" "1\x04" + std::to_string(i) + "\x01" + std::string(700, 'x'));
    std::vector<std::string> frames = Connection::framesFor(texts);
    EXPECT_GT(frames.size(), 4u);
    EXPECT_EQ(clientRead(frames), texts);  // every text once, in order
}

// The client stops reading a frame at a ping reply, so a ping reply must end its frame.
TEST(ConnectionFrames, NothingAfterAPingReplyIsLostToTheClient) {
    const struct {
        const char* name;
        std::vector<std::string> texts;
    } cases[] = {
        {"ping reply first", {PING_REPLY, question(1), question(2)}},
        {"ping reply between", {question(1), PING_REPLY, question(2)}},
        {"two ping replies in a row", {PING_REPLY, PING_REPLY, question(1)}},
        {"ping reply last", {question(1), question(2), PING_REPLY}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> frames = Connection::framesFor(c.texts);
        EXPECT_EQ(clientRead(frames), c.texts) << c.name;
        // Frames that end at a ping reply hold nothing more than they must.
        EXPECT_LE(frames.size(), c.texts.size()) << c.name;
    }
}
