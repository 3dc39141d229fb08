/*
 * Runs one player's timed question round as a small state machine on the game loop's thread.
 * start() arms the end timer and sends the first question; from then on answer() and
 * questionTimedOut() both judge the current question and go through sendQuestion(), which carries
 * that verdict along with the next question and rearms the question timer. Every ending passes
 * through finish(), which stores the result before telling the player and then reports to the
 * context. The flags started_ and over_ decide which calls still have an effect.
 */
#include "server/game/Mission.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "server/game/MessageCodes.h"
#include "server/game/ResponseText.h"

namespace server {
namespace {
std::string num(int64_t value) { return std::to_string(value); }
// Enough questions for a mission at full speed; drawn again when used up.
constexpr int POOL_SIZE = 200;
}  // namespace

Mission::Mission(GameContext& context, int64_t gameId, int64_t playerId, int langId)
    : context_(context), gameId_(gameId), playerId_(playerId), langId_(langId) {}

// Both timer callbacks capture `this`, so none may stay pending once the mission is gone. An id of
// 0 is ignored by cancel().
Mission::~Mission() {
    context_.timers().cancel(endTimer_);
    context_.timers().cancel(questionTimer_);
}

// Before the start no end time exists, so the full mission length is reported.
int64_t Mission::missionRemainingMs() {
    return started_ ? std::max<int64_t>(0, endsAtMs_ - context_.timers().nowMs())
                    : context_.config().missionSeconds * 1000LL;
}

void Mission::start() {
    if (started_ || over_) return;
    // The flag and the end time are set before the first question, because the sync message sent
    // with it reads both.
    started_ = true;
    endsAtMs_ = context_.timers().nowMs() + context_.config().missionSeconds * 1000LL;
    endTimer_ = context_.timers().after(context_.config().missionSeconds * 1000LL, [this] {
        endTimer_ = 0;
        finish(false);
    });
    sendQuestion("0", Before::START);
}

void Mission::sendQuestion(const std::string& results, Before before) {
    // Also true on the first call, when the pool is still empty.
    if (drawn_ >= pool_.size()) {
        pool_ = context_.questions().draw(langId_, POOL_SIZE, context_.random());
        drawn_ = 0;
    }
    if (pool_.empty()) {
        engine::log("mission %lld: no questions for language %d", static_cast<long long>(gameId_), langId_);
        finish(false);
        return;
    }
    current_.question = pool_[drawn_++];
    // shown[i] is the index of the answer displayed at place i, and index 0 is the right answer. A
    // shuffle to {2, 0, 3, 1} puts it second, so rightPosition becomes 2, counted from 1 as the
    // client does.
    for (int i = 0; i < 4; ++i) current_.shown[i] = i;
    std::shuffle(current_.shown.begin(), current_.shown.end(), context_.random());
    for (int i = 0; i < 4; ++i)
        if (current_.shown[i] == 0) current_.rightPosition = i + 1;
    ++questionNumber_;
    std::vector<std::string> question = {num(questionNumber_), current_.question.content};
    for (int i = 0; i < 4; ++i) question.push_back(current_.question.answers[current_.shown[i]]);
    context_.sendToPlayer(playerId_, okResponse(code::QUESTION, joinSections({results, joinFields(question)})));
    const ServerConfig& config = context_.config();
    // The answer clock starts when the screen has shown what comes before the question and its
    // title; it closes after the screen's clock, by the grace for an answer on its way.
    const int64_t lead = config.missionLeadMs + (before == Before::ANSWER    ? config.missionResultMs
                                                 : before == Before::TIMEOUT ? config.missionTimeoutResultMs
                                                                             : 0);
    // With a lead of 3000 ms, 10 seconds to answer and 1000 ms of grace, the timer fires after
    // 14000 ms, while the answer clock starts at 3000 ms.
    int64_t clock = lead + config.questionSeconds * 1000LL + config.missionGraceMs;
    clockStartMs_ = context_.timers().nowMs() + lead;
    deadlineMs_ = context_.timers().nowMs() + clock;
    // After an answer the old question's timer is still pending; left alone, it would time out the
    // new question early.
    context_.timers().cancel(questionTimer_);
    questionTimer_ = context_.timers().after(clock, [this] {
        questionTimer_ = 0;
        questionTimedOut();
    });
    // Sent after the deadline is set, since the text is computed from it.
    context_.sendToPlayer(playerId_, syncTimeText());
}

void Mission::answer(int answer, int questionNumber) {
    // The number ties an answer to the open question: one that arrives after the time-out, or a
    // second one for the same question, no longer matches and cannot judge its successor.
    if (!started_ || over_ || questionNumber != questionNumber_) {
        context_.sendToPlayer(playerId_, failedResponse(code::QUESTION, "no open question"));
        return;
    }
    if (context_.timers().nowMs() < clockStartMs_ + context_.config().minAnswerMs) {
        // Faster than anyone reads the question: refused, the question stays open.
        engine::log("mission %lld: player %lld answered before anyone could read the question",
                    static_cast<long long>(gameId_), static_cast<long long>(playerId_));
        context_.sendToPlayer(playerId_, failedResponse(code::QUESTION, "too fast"));
        return;
    }
    // Values outside 1 to 4 never match, so they count as wrong and are reported as 0 below.
    bool right = answer == current_.rightPosition;
    if (right) ++correct_;
    lastRightPosition_ = current_.rightPosition;
    sendQuestion(joinFields({"1", num(current_.rightPosition), num(playerId_),
                             num(answer >= 1 && answer <= 4 ? answer : 0), num(correct_)}),
                 Before::ANSWER);
}

void Mission::questionTimedOut() {
    if (over_) return;
    // An unanswered question counts as wrong; the next one follows with that judgement.
    lastRightPosition_ = current_.rightPosition;
    sendQuestion(joinFields({"1", num(current_.rightPosition), num(playerId_), "0", num(correct_)}), Before::TIMEOUT);
}

int64_t Mission::questionRemainingMs() {
    // What the screen's clock shows: the grace is the server's own.
    const ServerConfig& config = context_.config();
    // With the figures 3000, 10000 and 1000 ms, 13000 ms remain at sending, cut to 10000. The
    // value holds there during the lead, then falls, and is 0 throughout the grace.
    return std::clamp<int64_t>(deadlineMs_ - config.missionGraceMs - context_.timers().nowMs(), 0,
                               config.questionSeconds * 1000LL);
}

std::string Mission::syncTimeText() {
    int64_t question = questionRemainingMs();
    return okResponse(code::SYNC_TIME, joinFields({num(gameId_), num(question), num(missionRemainingMs())}));
}

void Mission::finish(bool gaveUp) {
    if (over_) return;
    // Set first, so that a later ending, such as a cancel after the time limit, cannot store a
    // second result.
    over_ = true;
    context_.timers().cancel(endTimer_);
    context_.timers().cancel(questionTimer_);
    endTimer_ = questionTimer_ = 0;
    const ServerConfig& config = context_.config();
    // Giving up loses even when the target was already reached.
    bool won = !gaveUp && correct_ >= config.missionTarget;
    CoinChange result;
    try {
        result = context_.storage().finishMission(playerId_, gameId_, won, won ? config.missionReward : 0);
    } catch (const std::exception& error) {
        engine::log("mission %lld: the result was not kept: %s", static_cast<long long>(gameId_), error.what());
    }
    if (!result.ok) {
        // Nothing of the result was kept (the fee stays held and is given back at the next
        // start): the player hears no result the database does not have.
        engine::log("mission %lld: result refused for player %lld; closing the connection",
                    static_cast<long long>(gameId_), static_cast<long long>(playerId_));
        context_.dropPlayer(playerId_);
    } else if (!gaveUp) {
        // The last question on screen is judged by this message, answered or not.
        int right = current_.rightPosition;
        context_.sendToPlayer(playerId_, okResponse(code::MISSION_END,
                                                    joinFields({"1", num(gameId_), num(right), num(correct_), won ? "1" : "0",
                                                            num(won ? config.missionReward : 0), num(config.missionTarget),
                                                            num(result.balance)})));
    }
    engine::log("mission end: %lld for player %lld, %d correct of %d, %s", static_cast<long long>(gameId_),
                static_cast<long long>(playerId_), correct_, config.missionTarget,
                gaveUp ? "given up" : won ? "won" : "lost");
    // Comes last, when the result is settled and no timer is pending.
    context_.missionClosed(*this);
}

void Mission::cancel() { finish(true); }

void Mission::shutdown() { finish(false); }

std::string Mission::reconnectionBody() {
    const ServerConfig& config = context_.config();
    std::vector<std::string> head = {"1", num(gameId_)};
    if (started_) {
        head.push_back(num(questionNumber_));
        head.push_back(current_.question.content);
        for (int i = 0; i < 4; ++i) head.push_back(current_.question.answers[current_.shown[i]]);
    } else {
        // Six placeholders stand for the number, the question and its four answers, so the fields
        // after them keep their places.
        head.insert(head.end(), {"0", "", "", "", "", ""});
    }
    head.push_back(num(questionRemainingMs()));
    head.push_back("0");
    std::vector<std::string> progress = {num(config.missionTarget), "mission", num(config.missionReward),
                                         num(config.missionFee), num(config.missionSeconds), num(correct_),
                                         num(questionNumber_), num(missionRemainingMs())};
    return joinSections({joinFields(head), joinFields(progress)});
}

}  // namespace server
