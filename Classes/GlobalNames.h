// The program-wide names that tie the screens, the connection and the content together: event
// and notification names with their payload texts, preference keys with their defaults, sound
// files and pictures shared by several screens. Every user spells these through this header.
#pragma once

namespace global {

// Custom events and their payload texts. A text payload travels as the event's user data, a
// const char* to one of the constants below; it belongs to its sender until the dispatch
// returns, and listeners compare it with strcmp.
inline constexpr char EVENT_APP_STATUS[] = "n_app.status";
inline constexpr char APP_BACKGROUND[] = "app.background";
inline constexpr char APP_FOREGROUND[] = "app.foreground";

inline constexpr char EVENT_NETWORK[] = "n_network";
// From the host's network-state callback.
inline constexpr char NETWORK_CONNECT[] = "network.connect";
inline constexpr char NETWORK_DISCONNECT[] = "network.disconnect";
// From the socket controller.
inline constexpr char SOCKET_CONNECT[] = "n.connect";
inline constexpr char SOCKET_RECONNECT[] = "n.reconnect";
inline constexpr char SOCKET_CONNECT_FAIL[] = "n.connect.fail";
inline constexpr char SOCKET_DISCONNECT[] = "n.disconnect";
// Posted through the notification centre (no object) when an open starts; scenes also accept
// it as an "n_network" payload from other senders.
inline constexpr char SOCKET_CONNECTING[] = "n.connecting";

// The payload is the msocket::IResponse; dispatched on the receiving thread.
inline constexpr char EVENT_RESPONSE[] = "n.response";

inline constexpr char EVENT_USER_CUSTOM[] = "event_user_custom";
inline constexpr char USER_LOGIN[] = "event_login";
inline constexpr char USER_LOGOUT[] = "event_logout";

// The payload is the stored file name.
inline constexpr char EVENT_DOWNLOAD_SUCCEED[] = "event_download_succeed";
inline constexpr char EVENT_DOWNLOAD_ERROR[] = "event_download_error";

inline constexpr char EVENT_DOWNLOAD_LANG_PACK_DONE[] = "event_download_lang_pack_done";
inline constexpr char DB_DOWNLOAD_SUCCEED[] = "db_download_succeed";
inline constexpr char DB_DOWNLOAD_ERROR[] = "db_download_error";

// Raised both as a custom event and as a notification; carries the user id.
inline constexpr char PHOTO_LOADER_LOADED[] = "PhotoLoaderLoadedNotification";

inline constexpr char GET_INVITABLE_FRIENDS_SUCCESS[] = "get_invitable_friends_success";
// Spelled as the social-network helper has always raised it.
inline constexpr char EVENT_SEND_INVITABLE_SUCCEED[] = "event_send_invitalbe_succeed";
inline constexpr char EVENT_SEND_INVITABLE_FAIL[] = "event_send_invitable_fail";

inline constexpr char EVENT_CAPTURE_DONE[] = "event_capture_done";
inline constexpr char EVENT_CAPTURE_ERROR[] = "event_capture_error";

// Notification-centre names (no object).
inline constexpr char INTERSTITIAL_LOADED[] = "interstitial_loaded";
inline constexpr char INTERSTITIAL_FAIL_LOADED[] = "interstitial_fail_loaded";
inline constexpr char INTERSTITIAL_OPEN[] = "interstitial_open";
inline constexpr char INTERSTITIAL_CLOSED[] = "interstitial_closed";
inline constexpr char CHANGE_AVATAR_EVENT[] = "change.avatar.event";
inline constexpr char FB_PROFILE[] = "fb_profile";
inline constexpr char FB_COVER[] = "fb_cover";

// Preference keys of the user-default store with their defaults.
struct IntegerPreference {
    const char* key;
    int defaultValue;
};
struct BoolPreference {
    const char* key;
    bool defaultValue;
};
struct TextPreference {
    const char* key;
    const char* defaultValue;
};

// Login type of the stored account: 0 none, 1 device, 2 social network.
inline constexpr IntegerPreference PREF_LAST_LOGIN{"last_login", 0};
inline constexpr IntegerPreference PREF_LANG_ID{"lang_id", -1};
inline constexpr TextPreference PREF_FB_ID{"fb_id", ""};
inline constexpr TextPreference PREF_FB_NAME{"fb_name", ""};
inline constexpr TextPreference PREF_FB_COVER_ID{"fb_cover_id", ""};
inline constexpr TextPreference PREF_FB_PROFILE_FILE{"fb_profile_file", ""};
inline constexpr TextPreference PREF_FB_COVER_FILE{"fb_cover_file", ""};
inline constexpr IntegerPreference PREF_HIGHSCORE{"highscore", 0};
// Tutorials still to be shown: home, offline practice, matchmaking.
inline constexpr BoolPreference PREF_HELP_USER{"help_user", true};
inline constexpr BoolPreference PREF_HELP_OFFLINE{"help_offline", true};
inline constexpr BoolPreference PREF_HELP_FIND{"HELP_FIND", true};
inline constexpr BoolPreference PREF_SFX_ENABLE{"sfx_enable", true};
inline constexpr BoolPreference PREF_MUSIC_ENABLE{"music_enable", true};
inline constexpr BoolPreference PREF_VIBRATE_ENABLE{"vibrate_enable", true};
inline constexpr IntegerPreference PREF_REWARD_LIKE_SENT_FLAG{"reward_like_sent_flag", 0};
inline constexpr TextPreference PREF_KEY_REGISTRATION_TOKEN{"key_registration_token", ""};

// Sound files of the sound search path.
inline constexpr char SOUND_CLICK[] = "click.mp3";
inline constexpr char SOUND_HIT[] = "hit.mp3";
inline constexpr char SOUND_COIN[] = "coin.wav";
inline constexpr char SOUND_DROP[] = "drop.mp3";
inline constexpr char SOUND_START[] = "start.mp3";
inline constexpr char MUSIC_HOME[] = "home.mp3";
inline constexpr char MUSIC_FINDING[] = "finding.mp3";
inline constexpr char SOUND_PLAY[] = "play.mp3";
inline constexpr char MUSIC_OFFLINE[] = "offline.mp3";
inline constexpr char SOUND_USER_CORRECT[] = "user_correct.mp3";
inline constexpr char SOUND_USER_WRONG[] = "user_wrong.mp3";
inline constexpr char SOUND_REPORT_WIN[] = "report_win.mp3";
inline constexpr char SOUND_REPORT_LOSE[] = "report_lose.mp3";

// Pictures shared by several screens (sprite frames or files).
inline constexpr char PICTURE_AVATAR_FRAME[] = "bg_avt.png";
inline constexpr char PICTURE_ANSWER_NORMAL[] = "btn_cauhoi.png";
inline constexpr char PICTURE_ANSWER_RIGHT[] = "btn_dung.png";
inline constexpr char PICTURE_ANSWER_WRONG[] = "btn_sai.png";
inline constexpr char PICTURE_QUESTION_DONE[] = "ic_true.png";
inline constexpr char PICTURE_QUESTION_OPEN[] = "ico_question.png";
inline constexpr char PICTURE_QUESTION_FAILED[] = "ic_false.png";
inline constexpr char PICTURE_RESULT_VN[] = "result_vn.png";
inline constexpr char PICTURE_INVITE_SELECTED[] = "invite/select_moichoi.png";
inline constexpr char PICTURE_INVITE_UNSELECTED[] = "invite/unselect.png";
inline constexpr char PICTURE_SWITCH_ON[] = "btn_on.png";
inline constexpr char PICTURE_SWITCH_OFF[] = "btn_off.png";
inline constexpr char PICTURE_TAB_SELECTED[] = "c_btn_select.png";
inline constexpr char PICTURE_TAB_NORMAL[] = "c_btn_tab_normal.png";

}  // namespace global
