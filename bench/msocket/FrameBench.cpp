// Throughput of the wire format: a batch of N requests packed into frame bytes, and a read of N
// server frames turned into responses, each beside a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "msocket/FrameEnvelope.h"
#include "msocket/FrameFormat.h"
#include "msocket/FrameReader.h"
#include "msocket/FrameWriter.h"
#include "msocket/IRequest.h"
#include "msocket/IResponse.h"
#include "msocket/MessageText.h"

namespace {

// An answer-shaped request: "62", 0x04, game id, answer, question number.
class AnswerLikeRequest : public msocket::IRequest {
public:
    explicit AnswerLikeRequest(int question) : question_(question) { msgId = 62; }
    std::string pack() override {
        // The literal is split after \x01 because a hex escape takes in all hex digits that
        // follow: "\x013" would be the single character 0x13. For question 7 the text is 62, 0x04,
        // 5000123, 0x01, 3, 0x01, 7.
        return "62\x04" + std::to_string(5000123) + "\x01" "3\x01" + std::to_string(question_);
    }

private:
    int question_;
};

// A question-shaped response read down to its fields.
class QuestionLikeResponse : public msocket::IResponse {
public:
    // Leaves this object unchanged and returns a new one, which the receiver has to release. When
    // ok is false the body is not read, and the result keeps number 0 and an empty text.
    IResponse* parse(bool ok, std::string body) override {
        auto* response = new QuestionLikeResponse;
        if (ok) {
            const auto sections = msocket::split(body, msocket::SEP_SECTION);
            const auto fields = msocket::split(msocket::pieceAt(sections, 0), msocket::SEP_FIELD);
            response->number = msocket::toInt(msocket::pieceAt(fields, 0));
            response->text = msocket::pieceAt(fields, 1);
        }
        return response;
    }
    int number = 0;
    std::string text;
};

struct QuietLog {
    QuietLog() { engine::setLogToStderr(false); }
};
// A global object, so its constructor turns the log off before the main function made by
// BENCHMARK_MAIN() starts the benchmarks.
const QuietLog quietLog;

std::string readOfFrames(int frames) {
    std::string bytes;
    for (int i = 0; i < frames; ++i) {
        // Each frame carries one envelope with one message, so N frames should yield N responses.
        // The literals are split after the control characters because the 1 and the D of Danube
        // are hex digits and would be taken into the escape.
        bytes += msocket::encodeServerFrame(msocket::writeServerEnvelope(
            {"60\x01" "1\x04" + std::to_string(i) + "\x01" "Which river flows through Vienna?\x03" "Danube\x01" "Rhine"}));
    }
    return bytes;
}

void BM_PackBatch(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        // The requests are created anew in each iteration, so their allocation is part of the
        // measured time along with the packing.
        std::deque<msocket::IRequest*> queue;
        for (int i = 0; i < count; ++i) {
            queue.push_back(new AnswerLikeRequest(i));
        }
        const std::string frame = msocket::packBatch(queue);
        // The size of the last frame stands for all iterations in the byte rate, as each one packs
        // the same requests.
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PackBatch)->Arg(1)->Arg(10)->Arg(100);

void BM_ReadFrames(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string bytes = readOfFrames(count);
    // The key 60 is the number that opens each message built by readOfFrames(). This handler is
    // owned here and is released after the loop, when the reader is no longer fed.
    std::map<int, msocket::IResponse*> handlers{{60, new QuestionLikeResponse}};
    int delivered = 0;
    // The callback receives ownership of each response and releases it at once, so responses do
    // not accumulate over the run.
    msocket::FrameReader reader(handlers, [&](msocket::IResponse* response) {
        ++delivered;
        response->release();
    });
    for (auto _ : state) {
        reader.feed(bytes.data(), bytes.size());
    }
    // Guards the figure: a reader that dropped frames would look fast. With 10 frames and 500
    // iterations, exactly 5,000 responses must have arrived.
    if (delivered != count * static_cast<int>(state.iterations())) {
        state.SkipWithError("responses lost");
    }
    handlers[60]->release();
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadFrames)->Arg(1)->Arg(10)->Arg(100);

// The floor for both: copying the bytes of a read of N frames once.
void BM_MemcpySameBytes(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string bytes = readOfFrames(count);
    // Allocated before the loop, so that only the copying is timed.
    std::vector<char> target(bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Arg(1)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
