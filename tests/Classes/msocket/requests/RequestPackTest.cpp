// Exact message texts of every request, as the server reads them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "msocket/requests/AnswerInvitingRequest.h"
#include "msocket/requests/AnswerRequest.h"
#include "msocket/requests/CancelGameRequest.h"
#include "msocket/requests/ChangeAvatarRequest.h"
#include "msocket/requests/ChatRequest.h"
#include "msocket/requests/FindingRequest.h"
#include "msocket/requests/FreeChargeRequest.h"
#include "msocket/requests/GetMissionRequest.h"
#include "msocket/requests/IAPChargeRequest.h"
#include "msocket/requests/InviteRequest.h"
#include "msocket/requests/LoginRequest.h"
#include "msocket/requests/LogoutRequest.h"
#include "msocket/requests/NewMissionRequest.h"
#include "msocket/requests/OnlineListRequest.h"
#include "msocket/requests/PingRequest.h"
#include "msocket/requests/RankingRequest.h"
#include "msocket/requests/ReadyRequest.h"
#include "msocket/requests/ReconnectionRequest.h"
#include "msocket/requests/StartGameRequest.h"
#include "msocket/requests/StatisticRequest.h"
#include "msocket/requests/UserInfoRequest.h"

namespace msocket {
namespace {

// Readable spelling of the separators in the expected texts: '|' is the head/body separator
// 0x04 and ',' the field separator 0x01.
std::string wire(std::string text) {
    // The parameter is a copy, so it is edited in place and handed back. The replacement is blind:
    // a '|' or ',' meant as ordinary text would also turn into a separator, so the chat texts and
    // names in the cases must do without them.
    for (char& c : text) {
        if (c == '|') {
            c = '\x04';
        } else if (c == ',') {
            c = '\x01';
        }
    }
    return text;
}

// One row of the table. The number in code is checked against msgId and also opens the expected
// text, so a changed message code has to be edited in both places.
struct PackCase {
    const char* name;
    // Runs inside the test body, so building the table creates no request. The raw pointer it
    // returns belongs to the test, which deletes it.
    std::function<IRequest*()> make;
    int code;
    std::string expected;  // in the readable spelling of wire()
};

// Test listings show the case's name instead of its bytes.
void PrintTo(const PackCase& c, std::ostream* os) {
    *os << c.name;
}

class RequestPack : public ::testing::TestWithParam<PackCase> {};

TEST_P(RequestPack, WritesCodeAndFieldsInOrder) {
    const PackCase& c = GetParam();
    // Takes ownership at once, so the request is deleted through its IRequest pointer even when a
    // check below fails.
    std::unique_ptr<IRequest> request(c.make());
    EXPECT_EQ(request->msgId, c.code);
    EXPECT_EQ(request->pack(), wire(c.expected));
}

// Field order on the wire need not follow the argument order of create().
// ReconnectionRequest::create(2, 1001, 0) writes 1001,0,2, with its first argument last, and
// AnswerInvitingRequest writes the flag before the id. ReadyRequest adds a constant 1 after its
// argument. For LoginRequest an empty second argument selects kind 1, which leaves out both the
// name and the token; a filled one selects kind 2, with the name placed before the last number and
// the token, if given, at the end. An empty invitable list still writes the separator after 6.
const PackCase packCases[] = {
    {"Ping", [] { return PingRequest::create(); }, 1, "1"},
    {"Reconnection", [] { return ReconnectionRequest::create(2, 1001, 0); }, 3, "3|1001,0,2"},
    {"Answer", [] { return AnswerRequest::create(57, 3, 4); }, 62, "62|57,3,4"},
    {"Invite", [] { return InviteRequest::create(77); }, 1101, "1101|77"},
    {"AnswerInvitingDecline", [] { return AnswerInvitingRequest::create(42, false); }, 1102, "1102|0,42"},
    {"AnswerInvitingAccept", [] { return AnswerInvitingRequest::create(42, true); }, 1102, "1102|1,42"},
    {"CancelGameNegative", [] { return CancelGameRequest::create(-1); }, 1103, "1103|-1"},
    {"CancelGameMatchmaking", [] { return CancelGameRequest::create(0); }, 1103, "1103|0"},
    {"StartGame", [] { return StartGameRequest::create(555); }, 1108, "1108|555"},
    {"Ready", [] { return ReadyRequest::create(9); }, 1110, "1110|9,1"},
    {"ChangeAvatar", [] { return ChangeAvatarRequest::create(12); }, 1123, "1123|12"},
    {"OnlineList", [] { return OnlineListRequest::create(); }, 1212, "1212"},
    {"Chat", [] { return ChatRequest::create(8, "hi there"); }, 1300, "1300|8,hi there"},
    {"LoginDevice", [] { return LoginRequest::create("dev-1", "", "android", 1, 3); }, 100001,
     "100001|1,dev-1,96,8,android,1,3"},
    {"LoginSocial", [] { return LoginRequest::create("fb42", "Ann", "android", 1, 3); }, 100001,
     "100001|2,fb42,96,8,android,1,Ann,3"},
    {"LoginSocialWithToken", [] { return LoginRequest::create("fb42", "Ann", "android", 1, 3, "sbx_9f"); }, 100001,
     "100001|2,fb42,96,8,android,1,Ann,3,sbx_9f"},
    {"LoginDeviceIgnoresToken", [] { return LoginRequest::create("dev-1", "", "android", 1, 3, "sbx_9f"); }, 100001,
     "100001|1,dev-1,96,8,android,1,3"},
    {"Logout", [] { return LogoutRequest::create(); }, 100003, "100003"},
    {"FreeChargeLike", [] { return FreeChargeRequest::create(2, 150); }, 200001, "200001|2,150"},
    {"FreeChargePracticeFee", [] { return FreeChargeRequest::create(5, 0); }, 200001, "200001|5,0"},
    {"FreeChargeInvitable", [] { return FreeChargeRequest::createInvitableType({"Ann", "Bo"}); }, 200001,
     "200001|6,QW5uLEJv"},
    {"FreeChargeInvitableEmpty", [] { return FreeChargeRequest::createInvitableType({}); }, 200001, "200001|6,"},
    {"GetMission", [] { return GetMissionRequest::create(); }, 300001, "300001"},
    {"NewMission", [] { return NewMissionRequest::create(31); }, 300002, "300002|31"},
    {"Finding", [] { return FindingRequest::create(); }, 300003, "300003"},
    {"Statistic", [] { return StatisticRequest::create(1001); }, 300004, "300004|1001"},
    {"UserInfo", [] { return UserInfoRequest::create(1001); }, 300005, "300005|1001"},
    {"Ranking", [] { return RankingRequest::create(3); }, 300006, "300006|3"},
    {"IAPCharge", [] { return IAPChargeRequest::create(2); }, 400001, "400001|2"},
    {"IAPChargeWithReceipt", [] { return IAPChargeRequest::create(2, "ab12.7.coins_5k.5000.1700000000.ff"); }, 400001,
     "400001|2,ab12.7.coins_5k.5000.1700000000.ff"},
};

// The generator turns each row's name into the last part of the test name, such as
// AllRequests/RequestPack.WritesCodeAndFieldsInOrder/Ping. GoogleTest therefore needs the names to
// be unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(AllRequests, RequestPack, ::testing::ValuesIn(packCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts the player typed go between the quotes of the JSON envelope, so a quote or a backslash
// must not end the string early.
TEST(RequestPackUserText, QuotesAndBackslashesAreEscaped) {
    // Raw literals keep C++ from processing the backslashes, so the input holds a bare quote and a
    // single backslash. In the expected text each of them gains one backslash in front, while the
    // forward slash stays as it is.
    std::unique_ptr<IRequest> chat(ChatRequest::create(8, R"(say "hi" \o/)"));
    EXPECT_EQ(chat->pack(), wire(R"(1300|8,say \"hi\" \\o/)"));
    // The name needs the same treatment as chat text: A"n is three characters in and four out. The
    // separators around it stay unescaped.
    std::unique_ptr<IRequest> login(LoginRequest::create("fb42", R"(A"n)", "android", 1, 3));
    EXPECT_EQ(login->pack(), wire(R"(100001|2,fb42,96,8,android,1,A\"n,3)"));
}

}  // namespace
}  // namespace msocket
