// The message codes of the game protocol, by the name of their request or response.
#pragma once

namespace server::code {

// Integer codes that label the protocol's messages; Mission sends QUESTION, SYNC_TIME and
// MISSION_END.
inline constexpr int PING = 1;
inline constexpr int RECONNECTION = 3;
// Mission also refuses an answer under this code, not under ANSWER; a sent question carries the
// judgement of the one before it in its first section.
inline constexpr int QUESTION = 60;
inline constexpr int ANSWER = 62;
inline constexpr int INVITE = 1101;
inline constexpr int ANSWER_INVITING = 1102;
inline constexpr int CANCEL_GAME = 1103;
inline constexpr int START_GAME = 1108;
inline constexpr int READY = 1110;
inline constexpr int MISSION_END = 1114;
inline constexpr int CHANGE_AVATAR = 1123;
inline constexpr int ONLINE_LIST = 1212;
inline constexpr int CHAT = 1300;
inline constexpr int SESSION_INVALID = 9999;
inline constexpr int LOGIN = 100001;
inline constexpr int LOGOUT = 100003;
inline constexpr int FREE_CHARGE = 200001;
inline constexpr int GET_MISSION = 300001;
inline constexpr int NEW_MISSION = 300002;
inline constexpr int FINDING = 300003;
inline constexpr int STATISTIC = 300004;
inline constexpr int USER_INFO = 300005;
inline constexpr int RANKING = 300006;
// In a mission the body is the game id, then the milliseconds left for the question and for the
// mission.
inline constexpr int SYNC_TIME = 300007;
inline constexpr int IAP_CHARGE = 400001;

}  // namespace server::code
