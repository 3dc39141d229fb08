// quorvanta-load: many simulated players against a running game server (or the echo server).
//   --mode ping   players log in and ping every --interval-ms; latency = ping to reply
//   --mode duel   players log in, find each other and play duels again and again (rematch);
//                 latency = answer sent to its verdict received
//   --mode echo   raw 30-byte frames against echo-server; latency = round trip
//   --ranking-clients N   (ping, duel) N more logged-in players that ask for today's and this
//                 week's ranking in turn, each request sent as the previous reply arrives; their
//                 latency (request to reply) is reported apart, so a run shows whether the
//                 rankings hold up the others' figures
// Each process logs in its own accounts (--id-base, by default from the process id), so several
// load processes can run side by side. Traffic starts only once every player is in (connected
// and logged in), and figures are taken from shortly after that, for --seconds. Memory per 1,000
// players is right only with a single load process. Reports connections held, requests per second, p50/p99
// latency, errors, CPU of this tool and, given --server-pid, the server's CPU and memory per
// 1,000 players, and ends with one "summary key=value ..." line for scripts.
// Loopback only; bounded by --players, --seconds and --ramp-timeout.
// A standard header first: asio picks its aligned allocator from the library macros, and every
// file must see the same choice.
#include <cstddef>
#include <asio.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "msocket/FrameEnvelope.h"
#include "msocket/FrameFormat.h"
#include "msocket/FrameSplitter.h"
#include "msocket/MessageText.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string mode = "duel";
    int players = 1000;
    int seconds = 20;
    int threads = 2;
    int sources = 1;          // local addresses 127.0.0.1 .. 127.0.0.N
    int connectRate = 4000;   // new connections per second
    int intervalMs = 1000;    // ping interval
    int thinkMinMs = 200, thinkMaxMs = 1500;
    int serverPid = 0;
    long idBase = -1;         // first account number; -1: from the process id
    int rampTimeout = 60;     // seconds allowed for every player to get in
    int rankingClients = 0;   // extra players asking for rankings in a loop
};

struct Stats {
    std::atomic<long> connected{0}, maxConnected{0}, ready{0}, requests{0}, replies{0};
    std::atomic<long> duelsStarted{0}, duelsEnded{0}, inDuel{0}, maxInDuel{0};
    // Errors: a connect that failed, a connection the server closed while the run went on, a
    // login refused, a frame that did not parse.
    std::atomic<long> failedConnects{0}, closedByServer{0}, failedLogins{0}, badFrames{0}, refusedAnswers{0};
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::vector<uint32_t> latencyUs, rankingUs;
    std::atomic<long> rankingReplies{0}, refusedRankings{0};
    void latency(Clock::duration d, bool ranking = false) {
        std::lock_guard lock(mutex);
        (ranking ? rankingUs : latencyUs)
            .push_back(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count()));
    }
    static void raise(std::atomic<long>& max, long value) {
        long seen = max.load();
        while (value > seen && !max.compare_exchange_weak(seen, value)) {}
    }
};

// The text goes between the JSON quotes as it is, so it must hold nothing that needs escaping,
// such as a quote or a backslash.
std::string clientFrame(const std::string& text) { return msocket::encodeClientFrame("{\"r\":[{\"v\":\"" + text + "\"}]}"); }

// Without fields the text is the bare code, with no body separator after it.
std::string requestText(int code, const std::vector<std::string>& fields = {}) {
    std::string text = std::to_string(code);
    if (!fields.empty()) text += msocket::SEP_BODY + msocket::join(fields, msocket::SEP_FIELD);
    return text;
}

class Player : public std::enable_shared_from_this<Player> {
public:
    Player(asio::io_context& io, const Options& options, Stats& stats, int index, bool ranker = false)
        : io_(io), socket_(io), timer_(io), options_(options), stats_(stats), index_(index), ranker_(ranker),
          splitter_(options.mode == "echo" ? msocket::CLIENT_FRAME_LAYOUT : msocket::SERVER_FRAME_LAYOUT, 65535),
          random_(static_cast<uint32_t>(index * 7919 + 17)) {}

    void start(Clock::duration delay) {
        timer_.expires_after(delay);
        timer_.async_wait([self = shared_from_this()](asio::error_code error) {
            if (!error) self->connect();
        });
    }
    // Traffic starts once every player is in, so the ramp is not fought by a saturating load.
    void begin() {
        asio::post(io_, [self = shared_from_this()] {
            if (!self->socket_.is_open()) return;
            if (self->ranker_) {
                if (self->id_ > 0) self->askRanking();
            } else if (self->options_.mode == "echo") self->ping();
            else if (self->options_.mode == "ping")
                self->after(std::uniform_int_distribution<int>(0, self->options_.intervalMs)(self->random_),
                            [self = self.get()] { self->ping(); });
            else if (self->id_ > 0) self->send(requestText(300003));
        });
    }
    void stop() {
        asio::post(io_, [self = shared_from_this()] {
            asio::error_code ignored;
            self->closing_ = true;
            self->timer_.cancel();
            self->socket_.close(ignored);
        });
    }

private:
    void connect() {
        asio::error_code error;
        socket_.open(asio::ip::tcp::v4(), error);
        if (options_.sources > 1) {
            std::string source = "127.0.0." + std::to_string(1 + index_ % options_.sources);
            socket_.bind({asio::ip::make_address(source), 0}, error);
        }
        socket_.async_connect({asio::ip::make_address(options_.host), static_cast<unsigned short>(options_.port)},
                              [self = shared_from_this()](asio::error_code connectError) {
                                  if (connectError) {
                                      if (!self->stats_.stopping) ++self->stats_.failedConnects;
                                      return;
                                  }
                                  self->socket_.set_option(asio::ip::tcp::no_delay(true));
                                  // The value returned by the increment is passed on, so the peak
                                  // cannot miss this connection even if another closes right away.
                                  Stats::raise(self->stats_.maxConnected, ++self->stats_.connected);
                                  self->read();
                                  // Echo has no login, so being connected is enough to be ready.
                                  // The other modes become ready in reply(), when the login answer
                                  // carries an id.
                                  if (self->options_.mode == "echo") {
                                      ++self->stats_.ready;
                                  } else {
                                      // The account name is the base plus the index: base 4200000
                                      // and index 7 log in as load-4200007.
                                      self->send(requestText(100001, {"1", "load-" + std::to_string(self->options_.idBase + self->index_),
                                                                      "96", "8", "load", "1", "2"}));
                                  }
                              });
    }

    void read() {
        socket_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](asio::error_code error, size_t n) {
            if (error) {
                if (self->socket_.is_open()) --self->stats_.connected;
                if (!self->closing_ && !self->stats_.stopping) ++self->stats_.closedByServer;
                asio::error_code ignored;
                self->socket_.close(ignored);
                return;
            }
            self->splitter_.append(self->buffer_, n);
            while (self->splitter_.next() == msocket::FrameSplitter::Result::Frame) {
                std::string_view payload = self->splitter_.payload();
                if (self->options_.mode == "echo") {
                    self->reply(1, {});
                    continue;
                }
                std::vector<std::string> texts;
                if (msocket::readEnvelope(payload.data(), payload.size(), false, texts) != msocket::EnvelopeStatus::Ok) {
                    ++self->stats_.badFrames;
                    continue;
                }
                for (const std::string& text : texts) {
                    std::vector<std::string> parts = msocket::split(text, msocket::SEP_BODY);
                    std::vector<std::string> head = msocket::split(msocket::pieceAt(parts, 0), msocket::SEP_FIELD);
                    int code = msocket::toInt(msocket::pieceAt(head, 0));
                    std::vector<std::string> body = msocket::split(msocket::pieceAt(parts, 1), msocket::SEP_SECTION);
                    if (code == 300006 && msocket::pieceAt(head, 1) != "1") ++self->stats_.refusedRankings;
                    if (code == 62 && msocket::pieceAt(head, 1) != "1") {
                        // A refused answer (too fast, or the question closed): the figures would be of nothing.
                        ++self->stats_.refusedAnswers;
                        self->answered_ = false;
                        continue;
                    }
                    self->reply(code, body);
                }
            }
            self->read();
        });
    }

    // asio allows only one async_write on a socket at a time, so frames queue up. A send into an
    // empty queue starts the writing; otherwise the running write's handler goes on to this frame.
    void send(const std::string& text) {
        ++stats_.requests;
        bool idle = writes_.empty();
        writes_.push_back(clientFrame(text));
        if (idle) writeNext();
    }
    void sendRaw(std::string frame) {
        ++stats_.requests;
        bool idle = writes_.empty();
        writes_.push_back(std::move(frame));
        if (idle) writeNext();
    }
    // The frame stays at the front of the queue until it is written, because the buffer only
    // points at it. A deque keeps its elements in place when more are pushed at the back. After an
    // error nothing is popped, so later sends only queue.
    void writeNext() {
        asio::async_write(socket_, asio::buffer(writes_.front()), [self = shared_from_this()](asio::error_code error, size_t) {
            if (error) return;
            self->writes_.pop_front();
            if (!self->writes_.empty()) self->writeNext();
        });
    }

    // There is one timer per player, so a new task replaces one still waiting, whose handler ends
    // with an error. The handler holds the player alive, which is why tasks may capture a bare
    // this.
    void after(int ms, std::function<void()> task) {
        timer_.expires_after(std::chrono::milliseconds(ms));
        timer_.async_wait([self = shared_from_this(), task = std::move(task)](asio::error_code error) {
            if (!error && self->socket_.is_open()) task();
        });
    }

    void ping() {
        if (stats_.stopping) return;
        sentAt_ = Clock::now();
        if (options_.mode == "echo") sendRaw(clientFrame("1"));
        else send("1");
    }

    // Today's board (kind 1) and the week's (kind 3) in turn, as the client's two tabs ask.
    void askRanking() {
        if (stats_.stopping) return;
        sentAt_ = Clock::now();
        send(requestText(300006, {std::to_string(rankingKind_)}));
        rankingKind_ = rankingKind_ == 1 ? 3 : 1;
    }

    // A section the message does not have gives an empty list, so callers need no check of their
    // own.
    static std::vector<std::string> fieldsOf(const std::vector<std::string>& body, size_t section) {
        return section < body.size() ? msocket::split(body[section], msocket::SEP_FIELD) : std::vector<std::string>{};
    }

    void reply(int code, const std::vector<std::string>& body) {
        ++stats_.replies;
        switch (code) {
            case 1:  // ping or echo
                stats_.latency(Clock::now() - sentAt_);
                after(options_.intervalMs, [this] { ping(); });
                break;
            case 100001:
                id_ = msocket::toLong(msocket::pieceAt(fieldsOf(body, 0), 0));
                if (id_ <= 0) {
                    ++stats_.failedLogins;
                    break;
                }
                ++stats_.ready;
                break;
            case 300003: {
                std::vector<std::string> head = fieldsOf(body, 0);
                if (head.empty()) {  // refused: try again a little later
                    after(1000, [this] { send(requestText(300003)); });
                    break;
                }
                gameId_ = msocket::pieceAt(head, 0);
                ++stats_.duelsStarted;
                Stats::raise(stats_.maxInDuel, ++stats_.inDuel);
                send(requestText(1108, {gameId_}));
                break;
            }
            case 300006:
                ++stats_.rankingReplies;
                stats_.latency(Clock::now() - sentAt_, true);
                askRanking();
                break;
            case 60: {
                std::string number = msocket::pieceAt(fieldsOf(body, 1), 0);
                int think = std::uniform_int_distribution<int>(options_.thinkMinMs, options_.thinkMaxMs)(random_);
                after(think, [this, number] {
                    sentAt_ = Clock::now();
                    answered_ = true;
                    send(requestText(62, {gameId_, std::to_string(std::uniform_int_distribution<int>(1, 4)(random_)), number}));
                });
                break;
            }
            case 62: {
                std::vector<std::string> f = fieldsOf(body, 0);
                if (answered_ && msocket::toLong(msocket::pieceAt(f, 0)) == id_) {
                    answered_ = false;
                    stats_.latency(Clock::now() - sentAt_);
                }
                break;
            }
            case 1114:
                ++stats_.duelsEnded;
                --stats_.inDuel;
                if (!stats_.stopping) after(300, [this] { send(requestText(1110, {gameId_, "1"})); });
                break;
            default:
                break;
        }
    }

    asio::io_context& io_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer timer_;
    const Options& options_;
    Stats& stats_;
    int index_;
    bool ranker_;
    int rankingKind_ = 1;
    bool closing_ = false;
    msocket::FrameSplitter splitter_;
    char buffer_[16384];
    std::deque<std::string> writes_;
    std::mt19937 random_;
    long id_ = 0;
    std::string gameId_;
    bool answered_ = false;
    Clock::time_point sentAt_;
};

// User and system time together, over all threads of this process: 2 s and 1 s plus 300000 and
// 200000 microseconds make 3.5.
double cpuSecondsOfSelf() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double cpuSecondsOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!pid || !std::getline(in, line)) return 0;
    // The command name in parentheses may itself contain spaces or parentheses, so reading starts
    // after the last one, at field 3. Fields 14 and 15 are user and system time in clock ticks:
    // 250 and 50 at 100 ticks a second make 3 seconds.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string value;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> value; ++i)
        if (i == 14 || i == 15) ticks += std::stod(value);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Gives the resident memory in kB, or 0 when there is no pid or the process cannot be read; main()
// takes 0 as no figure.
long rssKilobytesOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (pid && std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i], value = argv[i + 1];
        if (key == "--host") o.host = value;
        else if (key == "--port") o.port = std::atoi(value.c_str());
        else if (key == "--mode") o.mode = value;
        else if (key == "--players") o.players = std::atoi(value.c_str());
        else if (key == "--seconds") o.seconds = std::atoi(value.c_str());
        else if (key == "--threads") o.threads = std::atoi(value.c_str());
        else if (key == "--sources") o.sources = std::atoi(value.c_str());
        else if (key == "--connect-rate") o.connectRate = std::atoi(value.c_str());
        else if (key == "--interval-ms") o.intervalMs = std::atoi(value.c_str());
        else if (key == "--think-min-ms") o.thinkMinMs = std::atoi(value.c_str());
        else if (key == "--think-max-ms") o.thinkMaxMs = std::atoi(value.c_str());
        else if (key == "--server-pid") o.serverPid = std::atoi(value.c_str());
        else if (key == "--id-base") o.idBase = std::atol(value.c_str());
        else if (key == "--ramp-timeout") o.rampTimeout = std::atoi(value.c_str());
        else if (key == "--ranking-clients") o.rankingClients = std::atoi(value.c_str());
        else {
            std::fprintf(stderr, "quorvanta-load: unknown option %s\n", key.c_str());
            return 2;
        }
    }
    if (o.port <= 0 || o.players <= 0 || o.players > 100000 || o.seconds <= 0 || o.seconds > 600 ||
        (o.mode != "ping" && o.mode != "duel" && o.mode != "echo") || o.host.rfind("127.", 0) != 0 ||
        o.sources > 250 || o.rampTimeout <= 0 || o.rampTimeout > 600 || o.rankingClients < 0 || o.rankingClients > 1000 ||
        (o.rankingClients > 0 && o.mode == "echo")) {
        std::fprintf(stderr, "usage: quorvanta-load --port P [--mode duel|ping|echo] [--players N<=100000] "
                             "[--seconds S<=600] [--host 127.x.x.x] [--sources K<=250] [--threads T] [--server-pid PID]\n"
                             "       [--id-base N] [--ramp-timeout S] [--connect-rate N] [--interval-ms MS]\n"
                             "       [--think-min-ms MS] [--think-max-ms MS] [--ranking-clients N<=1000]\n");
        return 2;
    }
    // Accounts of this process: load-<id-base> onwards, apart from those of other processes.
    if (o.idBase < 0) o.idBase = static_cast<long>(getpid()) * 100000L;
    // The server caps connections per address (128 by default): spread over 127.0.0.x.
    const int everyone = o.players + o.rankingClients;
    if (o.sources <= 1) o.sources = std::min(250, std::max(1, (everyone + 99) / 100));
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }

    Stats stats;
    std::vector<std::unique_ptr<asio::io_context>> loops;
    for (int i = 0; i < o.threads; ++i) loops.push_back(std::make_unique<asio::io_context>(1));
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
    for (auto& loop : loops) work.push_back(asio::make_work_guard(*loop));
    const long rssBefore = rssKilobytesOf(o.serverPid);
    const auto begin = Clock::now();
    std::vector<std::shared_ptr<Player>> players;
    for (int i = 0; i < everyone; ++i) {
        auto player = std::make_shared<Player>(*loops[i % loops.size()], o, stats, i, i >= o.players);
        player->start(std::chrono::microseconds(static_cast<long>(1e6 * i / o.connectRate)));
        players.push_back(player);
    }
    std::vector<std::thread> threads;
    for (auto& loop : loops) threads.emplace_back([&loop] { loop->run(); });

    // Figures are taken only once every player is in (connected, and logged in where it logs in).
    const auto rampDeadline = begin + std::chrono::seconds(o.rampTimeout);
    while (stats.ready < everyone && Clock::now() < rampDeadline &&
           stats.ready + stats.failedConnects + stats.failedLogins + stats.closedByServer < everyone)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool allIn = stats.ready >= everyone;
    const double rampSeconds = std::chrono::duration<double>(Clock::now() - begin).count();
    if (!allIn)
        std::fprintf(stderr, "quorvanta-load: only %ld of %d players got in within %.1f s; figures are of those\n",
                     stats.ready.load(), everyone, rampSeconds);
    // Memory once everyone is in and the last replies have gone out.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long rssIn = rssKilobytesOf(o.serverPid);
    for (auto& player : players) player->begin();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(o.intervalMs, 2000) + 500));
    long requests0 = stats.requests, replies0 = stats.replies;
    {
        std::lock_guard lock(stats.mutex);
        stats.latencyUs.clear();
        stats.rankingUs.clear();
    }
    const long rankingReplies0 = stats.rankingReplies, refusedRankings0 = stats.refusedRankings;
    double cpu0 = cpuSecondsOfSelf(), server0 = cpuSecondsOf(o.serverPid);
    auto steady0 = Clock::now();
    auto end = steady0 + std::chrono::seconds(o.seconds);
    long heldMin = stats.connected;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        heldMin = std::min<long>(heldMin, stats.connected);
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - steady0).count();
    long requests = stats.requests - requests0, replies = stats.replies - replies0;
    double cpu = cpuSecondsOfSelf() - cpu0, server = cpuSecondsOf(o.serverPid) - server0;
    std::vector<uint32_t> latencies, rankings;
    {
        std::lock_guard lock(stats.mutex);
        latencies = stats.latencyUs;
        rankings = stats.rankingUs;
    }
    const long rankingReplies = stats.rankingReplies - rankingReplies0;
    const long refusedRankings = stats.refusedRankings - refusedRankings0;
    stats.stopping = true;
    for (auto& player : players) player->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    work.clear();
    for (auto& loop : loops) loop->stop();
    for (auto& thread : threads) thread.join();

    std::sort(latencies.begin(), latencies.end());
    std::sort(rankings.begin(), rankings.end());
    auto percentileOf = [](const std::vector<uint32_t>& sorted, double p) {
        return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()))] / 1000.0;
    };
    auto percentile = [&](double p) { return percentileOf(latencies, p); };
    const long errors = stats.failedConnects + stats.closedByServer + stats.failedLogins + stats.badFrames +
                        stats.refusedAnswers + refusedRankings;
    const double kbPer1000 = rssBefore && rssIn && stats.ready > 0 ? (rssIn - rssBefore) * 1000.0 / stats.ready : 0;
    std::printf("mode=%s players=%d in=%ld (after %.1f s) connected_max=%ld connected_min_steady=%ld\n", o.mode.c_str(),
                o.players, stats.ready.load(), rampSeconds, stats.maxConnected.load(), heldMin);
    std::printf("steady %.1f s: requests/s=%.0f replies/s=%.0f samples=%zu p50=%.2f ms p99=%.2f ms max=%.2f ms\n", elapsed,
                requests / elapsed, replies / elapsed, latencies.size(), percentile(0.5), percentile(0.99),
                latencies.empty() ? 0.0 : latencies.back() / 1000.0);
    if (o.mode == "duel")
        std::printf("duels: started=%ld ended=%ld concurrent_max=%ld (players in a duel / 2)\n", stats.duelsStarted.load() / 2,
                    stats.duelsEnded.load() / 2, stats.maxInDuel.load() / 2);
    if (o.rankingClients > 0)
        std::printf("rankings (%d clients in a loop): replies/s=%.0f samples=%zu p50=%.2f ms p99=%.2f ms max=%.2f ms\n",
                    o.rankingClients, rankingReplies / elapsed, rankings.size(), percentileOf(rankings, 0.5),
                    percentileOf(rankings, 0.99), rankings.empty() ? 0.0 : rankings.back() / 1000.0);
    std::printf("errors: %ld (failed connects %ld, closed by the server %ld, failed logins %ld, bad frames %ld, "
                "refused answers %ld, refused rankings %ld)\n",
                errors, stats.failedConnects.load(), stats.closedByServer.load(), stats.failedLogins.load(),
                stats.badFrames.load(), stats.refusedAnswers.load(), refusedRankings);
    std::printf("cpu: load tool %.0f%%", 100.0 * cpu / elapsed);
    if (o.serverPid) std::printf(", server %.0f%%", 100.0 * server / elapsed);
    std::printf(" (of one core)\n");
    if (o.serverPid)
        std::printf("memory: server %ld kB before, %ld kB with every player in: %.0f kB per 1,000 players\n", rssBefore,
                    rssIn, kbPer1000);
    std::printf("summary mode=%s players=%d in=%ld all_in=%d id_base=%ld seconds=%.1f requests_per_s=%.0f "
                "replies_per_s=%.0f samples=%zu p50_ms=%.3f p99_ms=%.3f max_ms=%.3f duels_started=%ld duels_ended=%ld "
                "errors=%ld failed_connects=%ld closed_by_server=%ld failed_logins=%ld bad_frames=%ld refused_answers=%ld "
                "load_cpu_pct=%.0f server_cpu_pct=%.0f server_kb_per_1000=%.0f ranking_clients=%d ranking_replies_per_s=%.0f "
                "ranking_p50_ms=%.3f ranking_p99_ms=%.3f ranking_max_ms=%.3f refused_rankings=%ld\n",
                o.mode.c_str(), o.players, stats.ready.load(), allIn ? 1 : 0, o.idBase, elapsed, requests / elapsed,
                replies / elapsed, latencies.size(), percentile(0.5), percentile(0.99),
                latencies.empty() ? 0.0 : latencies.back() / 1000.0, stats.duelsStarted.load() / 2,
                stats.duelsEnded.load() / 2, errors, stats.failedConnects.load(), stats.closedByServer.load(),
                stats.failedLogins.load(), stats.badFrames.load(), stats.refusedAnswers.load(), 100.0 * cpu / elapsed,
                o.serverPid ? 100.0 * server / elapsed : 0.0, kbPer1000, o.rankingClients, rankingReplies / elapsed,
                percentileOf(rankings, 0.5), percentileOf(rankings, 0.99), rankings.empty() ? 0.0 : rankings.back() / 1000.0,
                refusedRankings);
    return allIn && errors == 0 ? 0 : 1;
}
