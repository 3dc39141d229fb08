// Feeds arbitrary bytes to the server's request decoding as a connection would: the client-frame
// splitter, the envelope reader, then the game rules (with a hand-advanced clock and an
// in-memory database). The first byte picks whether the connection logs in first, so the
// fuzzer reaches the handlers behind the login as well as the unauthenticated path.
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Log.h"
#include "msocket/FrameEnvelope.h"
#include "msocket/FrameFormat.h"
#include "msocket/FrameSplitter.h"
#include "engine/base/Base64.h"
#include "server/content/QuestionBank.h"
#include "server/game/GameService.h"
#include "server/game/ManualTimerService.h"
#include "server/storage/SqliteStorage.h"

namespace {

class NullSession : public server::Session {
public:
    void send(std::string text) override { bytes += text.size(); }
    void close() override {}
    std::string peerAddress() const override { return "127.0.0.9"; }
    size_t bytes = 0;
};

// A few questions, so that duels and missions really run.
std::string questionFolder() {
    auto dir = std::filesystem::temp_directory_path() / ("qv-fuzz-content-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "question");
    std::ofstream file(dir / "question" / "2.db");
    file << "<db>";
    for (int k = 1; k <= 5; ++k)
        file << "<q>" << engine::Base64::encode("q" + std::to_string(k) + "|Question?|1|Right|A|B|C") << "</q>";
    file << "</db>";
    return dir.string();
}

struct World {
    World() {
        engine::setLogToStderr(false);
        config.duelQuestions = 2;
        config.botAfterSeconds = 1;
        config.questionLeadMs = 0;
        service = std::make_unique<server::GameService>(config, storage, bank, clock, 1);
    }
    ~World() { std::filesystem::remove_all(folder); }
    server::ServerConfig config;
    server::SqliteStorage storage{":memory:"};
    std::string folder = questionFolder();
    server::QuestionBank bank{folder};
    server::ManualTimerService clock;
    std::unique_ptr<server::GameService> service;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size == 0) return 0;
    auto session = std::make_shared<NullSession>();
    world.service->onOpen(session);
    if (data[0] & 1)
        world.service->onRequest(session, "100001\x04" "1\x01" "fuzz-device\x01" "96\x01" "8\x01" "fuzz\x01" "1\x01" "2");
    msocket::FrameSplitter splitter(msocket::CLIENT_FRAME_LAYOUT, 32 * 1024);
    splitter.append(reinterpret_cast<const char*>(data + 1), size - 1);
    for (auto result = splitter.next(); result == msocket::FrameSplitter::Result::Frame; result = splitter.next()) {
        std::string_view payload = splitter.payload();
        auto texts = msocket::parseEnvelope(payload.data(), payload.size());
        if (!texts) continue;
        for (const std::string& text : *texts) world.service->onRequest(session, text);
        world.clock.advance(1500);
    }
    world.service->onClose(session);
    world.clock.advance(60000);
    return 0;
}
