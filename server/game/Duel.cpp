/*
 * Runs one duel as a small state machine: beginRound takes the stakes and waits, startQuestions
 * opens the first question, and closeQuestion goes on to the next one or to endRound, after which
 * ready can agree on a rematch. Progress comes both from player calls and from timers, which meet
 * in the same methods; startQuestions and closeQuestion check phase_ first, so the later of two
 * triggers does nothing. Leaving, or staying away too long, ends a running round early. Once no
 * human is left, the duel reports itself to the context, which destroys it after the call.
 */
#include "server/game/Duel.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "server/game/DuelBot.h"
#include "server/game/MessageCodes.h"
#include "server/game/ResponseText.h"

namespace server {
namespace {
std::string num(int64_t value) { return std::to_string(value); }

// Experience of a finished round: something for playing, more for winning.
int64_t experienceFor(bool won, bool lost) { return won ? 30 : lost ? 10 : 15; }
}  // namespace

Duel::Duel(GameContext& context, int64_t gameId, DuelPlayerInfo a, DuelPlayerInfo b, int langId)
    : context_(context), gameId_(gameId), langId_(langId) {
    sides_[0].info = std::move(a);
    sides_[1].info = std::move(b);
}

// The timer callbacks capture this, so they must not outlive the duel. cancelTimers leaves the
// grace timers alone, hence the extra loop.
Duel::~Duel() {
    cancelTimers();
    for (Side& s : sides_) context_.timers().cancel(s.graceTimer);
}

// Stops the timers that belong to a round. The grace timers keep running, so a player who is away
// when the round ends still leaves the duel later.
void Duel::cancelTimers() {
    context_.timers().cancel(startTimer_);
    context_.timers().cancel(questionTimer_);
    startTimer_ = questionTimer_ = 0;
    for (Side& s : sides_) {
        context_.timers().cancel(s.botTimer);
        s.botTimer = 0;
    }
}

// Also finds a side that has already left, unlike has().
Duel::Side* Duel::side(int64_t playerId) {
    for (Side& s : sides_)
        if (s.info.id == playerId) return &s;
    return nullptr;
}

bool Duel::has(int64_t playerId) const {
    for (const Side& s : sides_)
        if (s.info.id == playerId && !s.left) return true;
    return false;
}

// An id of neither side yields side 0's player, so pass only one of the two.
int64_t Duel::opponentOf(int64_t playerId) const {
    return sides_[0].info.id == playerId ? sides_[1].info.id : sides_[0].info.id;
}

void Duel::sendBoth(const std::string& text) {
    for (const Side& s : sides_)
        if (!s.info.bot && !s.left) context_.sendToPlayer(s.info.id, text);
}

// A refused stake returns before any state changes, so phase, questions and points stay as the
// last round left them.
bool Duel::beginRound() {
    const ServerConfig& config = context_.config();
    // The stakes are held by the server for the round, so that the settlement can always pay.
    std::vector<Side*> paying;
    std::vector<int64_t> ids, balances;
    for (Side& s : sides_)
        if (!s.info.bot) {
            paying.push_back(&s);
            ids.push_back(s.info.id);
        }
    if (config.stake > 0 && !context_.storage().takeStakes(gameId_, ids, config.stake, balances)) {
        engine::log("duel %lld: a player cannot pay the stake", static_cast<long long>(gameId_));
        return false;
    }
    // The balances come back with the stake already taken; adding it again shows the purse before
    // the round. With a stake of 50, a balance of 70 is shown as 120. Without a stake the list is
    // empty and coin keeps its value.
    for (size_t i = 0; i < balances.size(); ++i) paying[i]->info.coin = balances[i] + config.stake;
    ++rounds_;
    phase_ = Phase::WaitingStart;
    questions_.clear();
    std::vector<Question> drawn = context_.questions().draw(langId_, config.duelQuestions, context_.random());
    for (Question& q : drawn) {
        AskedQuestion asked;
        asked.question = std::move(q);
        // Index 0 of the answers is the right one. If the shuffle gives shown = {2, 0, 3, 1}, the
        // right answer stands second and rightPosition becomes 2.
        for (int i = 0; i < 4; ++i) asked.shown[i] = i;
        std::shuffle(asked.shown.begin(), asked.shown.end(), context_.random());
        for (int i = 0; i < 4; ++i)
            if (asked.shown[i] == 0) asked.rightPosition = i + 1;
        questions_.push_back(std::move(asked));
    }
    current_ = 0;
    lastRightPosition_ = 0;
    for (Side& s : sides_) {
        s.points = 0;
        s.choice = 0;
        s.answered = false;
        s.ready = false;
        // A bot sends no start request, so it counts as started and the human's request alone
        // opens the questions.
        s.started = s.info.bot;
    }
    std::vector<std::string> players;
    for (const Side& s : sides_)
        players.push_back(joinFields({num(s.info.id), s.info.name, s.info.avatar, num(s.info.level), num(s.info.coin)}));
    sendBoth(okResponse(code::FINDING, joinSections({joinFields({num(gameId_), num(config.stake), num(questions_.size())}),
                                                 joinRecords(players)})));
    engine::log("match: duel %lld round %d between %lld (%s) and %lld (%s)", static_cast<long long>(gameId_), rounds_,
                static_cast<long long>(sides_[0].info.id), sides_[0].info.name.c_str(),
                static_cast<long long>(sides_[1].info.id), sides_[1].info.name.c_str());
    // If a start request never comes, the round begins without it after the time-out.
    startTimer_ = context_.timers().after(config.startTimeoutSeconds * 1000LL, [this] {
        startTimer_ = 0;
        startQuestions();
    });
    return true;
}

void Duel::startGame(int64_t playerId) {
    Side* s = side(playerId);
    if (!s || phase_ != Phase::WaitingStart) return;
    s->started = true;
    if (sides_[0].started && sides_[1].started) startQuestions();
}

void Duel::startQuestions() {
    if (phase_ != Phase::WaitingStart) return;
    context_.timers().cancel(startTimer_);
    startTimer_ = 0;
    // sendQuestion(0) needs a first question; without one the stakes go back.
    if (questions_.empty()) {
        engine::log("duel %lld: no questions for language %d, the round ends as a draw",
                    static_cast<long long>(gameId_), langId_);
        endRound(nullptr, true);
        return;
    }
    phase_ = Phase::QuestionOpen;
    sendQuestion(0);
}

std::string Duel::questionSection(const AskedQuestion& q, size_t index) const {
    std::vector<std::string> values = {num(static_cast<int64_t>(index) + 1), q.question.content};
    for (int i = 0; i < 4; ++i) values.push_back(q.question.answers[q.shown[i]]);
    return joinFields(values);
}

void Duel::sendQuestion(size_t index) {
    const ServerConfig& config = context_.config();
    current_ = index;
    // Must be built before the loop below clears the choices, since it reports what both sides
    // picked in the question just closed. The first question has nothing to report and sends "0".
    std::string results = "0";
    if (index > 0)
        results = joinFields({"2", num(lastRightPosition_), num(sides_[0].info.id), num(sides_[0].choice),
                          num(sides_[0].points), num(sides_[1].info.id), num(sides_[1].choice), num(sides_[1].points)});
    for (Side& s : sides_) {
        s.answered = false;
        s.choice = 0;
    }
    sendBoth(okResponse(code::QUESTION, joinSections({results, questionSection(questions_[index], index)})));
    // The client shows the closed question's results and then the new question before its clock runs.
    int64_t lead = config.questionLeadMs + (index > 0 ? config.resultDisplayMs : 0);
    // With a lead of 500 ms, a result display of 2000 ms and 10 seconds per question, the first
    // deadline is 10500 ms from now and later ones 12500 ms.
    int64_t now = context_.timers().nowMs();
    clockStartMs_ = now + lead;
    deadlineMs_ = clockStartMs_ + config.questionSeconds * 1000LL;
    questionTimer_ = context_.timers().after(deadlineMs_ - now, [this] {
        questionTimer_ = 0;
        closeQuestion();
    });
    for (Side& s : sides_) {
        if (!s.info.bot) continue;
        DuelBot::Move move = DuelBot::plan(context_.random(), config.questionSeconds);
        int position = questions_[index].rightPosition;
        // A wrong move takes the next position, wrapping round: 2 becomes 3 and 4 becomes 1, so it
        // can never be the right one.
        if (!move.right) position = position % 4 + 1;
        int64_t botId = s.info.id;
        // answer() turns down anything earlier than minAnswerMs, the bot's moves included.
        int64_t delay = std::max<int64_t>(move.delayMs, config.minAnswerMs);
        // The delay counts from the start of the clock, so the lead is added. The question number
        // travels along, and answer() drops the move if another question is open by then.
        s.botTimer = context_.timers().after(lead + delay, [this, botId, position, index] {
            if (Side* bot = side(botId)) bot->botTimer = 0;
            answer(botId, position, static_cast<int>(index) + 1);
        });
    }
}

// Expects an open question that this side has not answered yet; answer() checks both.
void Duel::judge(Side& s, int answer) {
    const AskedQuestion& q = questions_[current_];
    s.answered = true;
    // A value outside 1..4 still uses up the answer, but is stored as 0 and cannot be right.
    s.choice = answer >= 1 && answer <= 4 ? answer : 0;
    bool right = answer == q.rightPosition;
    int64_t left = deadlineMs_ - context_.timers().nowMs();
    // A right answer earns the whole seconds left: 7400 ms give 7 points, 900 ms give 0.
    int points = right ? static_cast<int>(std::clamp<int64_t>(left / 1000, 0, context_.config().questionSeconds)) : 0;
    s.points += points;
    sendBoth(okResponse(code::ANSWER, joinFields({num(s.info.id), right ? "1" : "0", num(points)})));
}

void Duel::answer(int64_t playerId, int answer, int questionNumber) {
    Side* s = side(playerId);
    if (!s) return;
    // Question numbers count from 1 and current_ from 0. The comparison keeps a late answer to the
    // last question from being judged against the new one.
    bool current = phase_ == Phase::QuestionOpen && questionNumber == static_cast<int>(current_) + 1;
    if (!current || s->answered || context_.timers().nowMs() > deadlineMs_) {
        if (!s->info.bot) context_.sendToPlayer(playerId, failedResponse(code::ANSWER, "no open question"));
        return;
    }
    if (context_.timers().nowMs() < clockStartMs_ + context_.config().minAnswerMs) {
        // Nobody reads a question and its answers this fast: the answer key is being played.
        engine::log("duel %lld: player %lld answered before anyone could read the question",
                    static_cast<long long>(gameId_), static_cast<long long>(playerId));
        if (!s->info.bot) context_.sendToPlayer(playerId, failedResponse(code::ANSWER, "too fast"));
        return;
    }
    judge(*s, answer);
    if (sides_[0].answered && sides_[1].answered) {
        // The timer must go before closeQuestion, which may set a new one for the next question.
        context_.timers().cancel(questionTimer_);
        questionTimer_ = 0;
        closeQuestion();
    }
}

// Reached when the clock runs out or when both have answered. A side without an answer keeps
// choice 0 and gains nothing.
void Duel::closeQuestion() {
    if (phase_ != Phase::QuestionOpen) return;
    for (Side& s : sides_) {
        context_.timers().cancel(s.botTimer);
        s.botTimer = 0;
    }
    // Kept now because sendQuestion moves current_ on; the next results block and the end message
    // both report it.
    lastRightPosition_ = questions_[current_].rightPosition;
    if (current_ + 1 < questions_.size()) sendQuestion(current_ + 1);
    else endRound(nullptr, false);
}

// With refund set there is no winner, whatever the points, and a forfeiter is not looked at.
void Duel::endRound(const Side* forfeiter, bool refund) {
    cancelTimers();
    const ServerConfig& config = context_.config();
    phase_ = Phase::Over;
    Side& a = sides_[0];
    Side& b = sides_[1];
    int winner = -1;  // index of the winner, -1 for a draw
    if (!refund) {
        if (forfeiter) winner = forfeiter == &a ? 1 : 0;
        else if (a.points != b.points) winner = a.points > b.points ? 0 : 1;
    }
    DuelSettlement settlement;
    settlement.gameId = gameId_;
    DuelSide* records[2] = {&settlement.a, &settlement.b};
    for (int i = 0; i < 2; ++i) {
        DuelSide& r = *records[i];
        r.playerId = sides_[i].info.id;
        r.bot = sides_[i].info.bot;
        r.points = sides_[i].points;
        r.won = winner == i;
        r.lost = winner == 1 - i;
        // coinChange is the net result, payout what is handed back after the stake was taken. With
        // a stake of 50 the winner has +50 and 100, the loser -50 and 0, and in a draw both have 0
        // and 50.
        r.coinChange = r.won ? config.stake : r.lost ? -config.stake : 0;
        r.payout = r.won ? 2 * config.stake : r.lost ? 0 : config.stake;
        r.experience = refund ? 0 : experienceFor(r.won, r.lost);
    }
    if (!context_.storage().settleDuel(settlement))
        engine::log("duel %lld: settlement failed; the stakes stay with the server", static_cast<long long>(gameId_));
    // The settlement changes coins and level, so both are read back for the end message and for
    // the rematch check.
    for (int i = 0; i < 2; ++i) {
        Side& s = sides_[i];
        if (s.info.bot) continue;
        try {
            if (auto record = context_.storage().player(s.info.id)) {
                s.info.coin = record->coin;
                s.info.level = record->level;
            }
        } catch (const std::exception& error) {
            // The settlement was lost with it: the players' connections are closed, and the end
            // below reaches no one.
            engine::log("duel %lld: player %lld not read after the settlement: %s", static_cast<long long>(gameId_),
                        static_cast<long long>(s.info.id), error.what());
        }
    }
    auto cannotContinue = [&](const Side& s) { return !s.info.bot && s.info.coin < config.stake; };
    std::vector<std::string> players;
    for (int i = 0; i < 2; ++i) {
        const Side& s = sides_[i];
        const Side& o = sides_[1 - i];
        // leave() sets left only after this method returns, so a forfeiter has to be recognised
        // separately.
        bool opponentGone = o.left || &o == forfeiter;
        players.push_back(joinFields({num(s.info.id), num(records[i]->coinChange), num(records[i]->experience),
                                  num(s.info.coin), num(s.points), num(s.choice), cannotContinue(s) ? "1" : "0",
                                  opponentGone || cannotContinue(o) ? "1" : "0"}));
    }
    sendBoth(okResponse(code::MISSION_END,
                        joinSections({joinFields({"2", num(gameId_), num(lastRightPosition_)}), joinRecords(players)})));
    engine::log("duel end: %lld round %d, %lld has %d points, %lld has %d points, %s",
                static_cast<long long>(gameId_), rounds_, static_cast<long long>(a.info.id), a.points,
                static_cast<long long>(b.info.id), b.points,
                refund ? "stakes returned" : winner < 0 ? "draw" : winner == 0 ? "first player wins" : "second player wins");
    // A rematch needs a fresh agreement from both sides.
    for (Side& s : sides_) s.ready = false;
}

void Duel::chat(int64_t playerId, const std::string& text) {
    if (!has(playerId)) return;
    sendBoth(okResponse(code::CHAT, joinFields({num(playerId), cleanText(text, 200)})));
}

// Agrees to a rematch, which is possible only between rounds. The second agreement starts the
// round.
void Duel::ready(int64_t playerId) {
    Side* s = side(playerId);
    if (!s || s->left || phase_ != Phase::Over) return;
    Side& o = other(*s);
    if (o.left) {
        context_.sendToPlayer(playerId, okResponse(code::READY, joinFields({num(o.info.id), "0"})));
        return;
    }
    s->ready = true;
    sendBoth(okResponse(code::READY, joinFields({num(playerId), "1"})));
    // The bot agrees a second later through this same method; the human is ready by then, so that
    // call goes on to beginRound.
    if (o.info.bot && !o.ready) {
        int64_t botId = o.info.id;
        o.botTimer = context_.timers().after(1000, [this, botId] {
            if (Side* bot = side(botId)) {
                bot->botTimer = 0;
                ready(botId);
            }
        });
        return;
    }
    if (!sides_[0].ready || !sides_[1].ready) return;
    // On success beginRound clears the ready flags itself; on failure they are cleared here, so
    // both must ask again.
    if (!beginRound()) {
        for (Side& each : sides_) each.ready = false;
        // Names side 0 if its known coins are below the stake, otherwise side 1.
        const Side& poor = sides_[0].info.coin < context_.config().stake ? sides_[0] : sides_[1];
        sendBoth(okResponse(code::READY, joinFields({num(poor.info.id), "0"})));
    }
}

void Duel::leave(int64_t playerId) {
    Side* s = side(playerId);
    if (!s || s->left) return;
    // Before the first question nobody has played: leaving then (matchmaking's back button
    // racing the match) gives both stakes back instead of forfeiting.
    if (phase_ == Phase::WaitingStart) endRound(nullptr, true);
    else if (running()) endRound(s, false);
    else if (!other(*s).left && !other(*s).info.bot) context_.sendToPlayer(other(*s).info.id, okResponse(code::CANCEL_GAME));
    // Set only after endRound, because sendBoth skips a side that has left and the leaver is to
    // get the end message too.
    s->left = true;
    context_.timers().cancel(s->graceTimer);
    s->graceTimer = 0;
    closeIfEmpty();
}

// Bots do not keep a duel alive. closed_ makes sure the context is told only once.
void Duel::closeIfEmpty() {
    bool anyone = false;
    for (const Side& s : sides_) anyone = anyone || (!s.info.bot && !s.left);
    if (!anyone && !closed_) {
        closed_ = true;
        cancelTimers();
        context_.duelClosed(*this);
    }
}

// During a round the player gets a grace period to return; between rounds, being away means
// leaving at once.
void Duel::playerAway(int64_t playerId) {
    Side* s = side(playerId);
    if (!s || s->left) return;
    if (!running()) {
        leave(playerId);
        return;
    }
    s->present = false;
    context_.timers().cancel(s->graceTimer);
    // playerBack cancels this timer. If it runs out, leave() applies the rules of the phase
    // reached by then: a refund before the first question, a forfeit during one, a plain exit
    // after the round.
    s->graceTimer = context_.timers().after(context_.config().graceSeconds * 1000LL, [this, playerId] {
        if (Side* away = side(playerId)) {
            away->graceTimer = 0;
            engine::log("duel %lld: player %lld stayed away past the grace period", static_cast<long long>(gameId_),
                        static_cast<long long>(playerId));
            leave(playerId);
        }
    });
}

void Duel::playerBack(int64_t playerId) {
    Side* s = side(playerId);
    if (!s) return;
    s->present = true;
    context_.timers().cancel(s->graceTimer);
    s->graceTimer = 0;
    // The rejoining client never sends StartGameRequest: it restores the screen and waits.
    if (phase_ == Phase::WaitingStart) startGame(playerId);
}

std::string Duel::reconnectionBody(int64_t playerId) {
    (void)playerId;
    const ServerConfig& config = context_.config();
    std::vector<std::string> head = {"2", num(gameId_)};
    int64_t remaining = config.questionSeconds * 1000LL;
    if (phase_ == Phase::QuestionOpen) {
        const AskedQuestion& q = questions_[current_];
        head.push_back(num(static_cast<int64_t>(current_) + 1));
        head.push_back(q.question.content);
        for (int i = 0; i < 4; ++i) head.push_back(q.question.answers[q.shown[i]]);
        // During the lead the deadline is further off than the question is long, so the value is
        // capped: 12500 ms left of a 10-second question are reported as 10000.
        remaining = std::clamp<int64_t>(deadlineMs_ - context_.timers().nowMs(), 0, remaining);
    } else {
        // Six placeholders for the question number, the content and the four answers keep the
        // later fields in their places.
        head.insert(head.end(), {"0", "", "", "", "", ""});
    }
    head.push_back(num(remaining));
    head.push_back(num(static_cast<int64_t>(questions_.size())));
    std::vector<std::string> players;
    for (const Side& s : sides_)
        players.push_back(joinFields({num(s.info.id), s.info.name, num(s.info.coin), s.info.avatar, num(s.info.level),
                                  s.answered ? "1" : "0", "0", "0", num(s.points)}));
    return joinSections({joinFields(head), joinRecords(players)});
}

std::string Duel::syncTimeText() {
    int64_t remaining = context_.config().questionSeconds * 1000LL;
    if (phase_ == Phase::QuestionOpen)
        remaining = std::clamp<int64_t>(deadlineMs_ - context_.timers().nowMs(), 0, remaining);
    return okResponse(code::SYNC_TIME, joinFields({num(gameId_), num(remaining), num(static_cast<int64_t>(current_) + 1)}));
}

// Only settles the round; the duel itself stays until its owner destroys it.
void Duel::shutdown() {
    if (running()) endRound(nullptr, true);
}

}  // namespace server
