// The texts and lists that ship with the game and with the content service.

#include "ContentFixture.h"

#include "data/LocalizedString.h"
#include "engine/base/Value.h"

#include <map>
#include <regex>
#include <set>

using content_test::readFile;
using content_test::sourceRoot;

namespace {

// Every key that a screen, dialog or tutorial looks up.
const char* const kKeys[] = {
    "APP_NAME",
    "AVATAR_LABEL_TITLE_DIALOG",
    "COMMON_BUTTON_BACK_LOWER",
    "COMMON_BUTTON_BACK_UPPER",
    "COMMON_BUTTON_CONTINUE",
    "DIALOG_BUTTON_ACCEPT",
    "DIALOG_CONFIRM_MISSION_BUTTON_NO",
    "DIALOG_CONFIRM_MISSION_BUTTON_YES",
    "DIALOG_CONFIRM_MISSION_CONTENT",
    "DIALOG_CONFIRM_TRY_AGAIN",
    "DIALOG_CONTENT_FREE_CHARGE_INVITABLE_TYPE",
    "DIALOG_DOWNLOAD_DB_ERROR",
    "DIALOG_GEAR_CONNECTING_TITLE",
    "DIALOG_GEAR_PROCCESSING_TITLE",
    "DIALOG_INIT_RESOUCE_FAIL",
    "DIALOG_MISSION_BETTITLE",
    "DIALOG_MISSION_PREMISSION",
    "DIALOG_MISSION_PRETIME",
    "DIALOG_MISSION_REWARDTITLE",
    "DIALOG_MISSION_SUFFMISSION",
    "DIALOG_NETWORK_WARN_CONTENT",
    "DIALOG_NETWORK_WARN_RECONNECT",
    "DIALOG_NETWORK_WARN_TITLE",
    "DIALOG_NO_WIFI_SIGNAL",
    "DIALOG_PRATICEFEE_PRE",
    "DIALOG_PRATICEFEE_SUFF",
    "DIALOG_PRATICEFEE_TITLE",
    "DIALOG_SESSION_INVALID_CONTENT",
    "DIALOG_SESSION_INVALID_LOGIN",
    "DIALOG_SESSION_INVALID_TITLE",
    "DIALOG_SHARING_PLAY_RESULT_ERROR",
    "FACEBOOK_INVITE_FRIEND_CONTENT",
    "FACEBOOK_INVITE_FRIEND_TITLE",
    "FACEBOOK_SHARE_CAPTION",
    "FACEBOOK_SHARE_CHALLENGE_RESULT_WIN",
    "FACEBOOK_SHARE_MISSION_RESULT_WIN",
    "FACEBOOK_SHARE_PRACTICE_RESULT_WIN",
    "FACEBOOK_SHARE_RESULT_WIN_INFO",
    "FINDING_COIN_LABLE",
    "FINDING_LEVEL_LABEL",
    "FINDING_MID_TITLE_WHEN_FINDED",
    "FINDING_PRE_TITLE_WHEN_FINDED",
    "FINDING_TITLE_WHEN_FINDING",
    "FINDING_WARNING_CONNECT_ERROR",
    "FINDING_WARNING_TIMEOUT_FIND_PLAYER",
    "HOME_BUTTON_CHALLENGE",
    "HOME_BUTTON_INVITE",
    "HOME_BUTTON_LIKE",
    "HOME_BUTTON_MISSION_TITLE",
    "HOME_BUTTON_MOREGAME",
    "HOME_BUTTON_PRATICE",
    "HOME_BUTTON_RANKING",
    "HOME_BUTTON_SHARE",
    "HOME_BUTTON_VIDEO",
    "HOME_DIALOG_INFO_LIKE",
    "HOME_DIALOG_INFO_SHARE",
    "HOME_DIALOG_INFO_VIDEO",
    "HOME_DIALOG_MISSION_TITLE",
    "HOME_WARNING_LOGIN_FACEBOOK_FIRST",
    "HOME_WARNING_NEXT_MISSION",
    "HOME_WARNING_NO_ENOUGH_COIN",
    "HOME_WARNING_NO_MORE_ADS",
    "INFOMATION_LABEL_TITLE_DIALOG",
    "INFO_LABEL_EMAIL",
    "INFO_LABEL_TITLE_DIALOG",
    "INFO_LABEL_VERSION",
    "INFO_MAIL_SUBJECT",
    "INVITE_BUTTON_INVITE",
    "INVITE_BUTTON_TAB_INVITE",
    "INVITE_LABEL_SELECT_ALL",
    "OFFLINE_MISSION_COMPLETE",
    "OFFLINE_MISSION_FAIL",
    "OFFLINE_PRACTIVE_DIALOG_EXIT_CONTENT",
    "OFFLINE_TIMEOUT",
    "ONLINE_RESULT_BUTTON_CONTINUE",
    "ONLINE_RESULT_BUTTON_FIND_OTHER",
    "ONLINE_RESULT_BUTTON_SHARE",
    "ONLINE_RESULT_LABEL_COIN",
    "ONLINE_RESULT_LABEL_EXP",
    "ONLINE_RESULT_TEXT_PLAYER_WAS_EXIT",
    "ONLINE_RESULT_TEXT_PLAYER_WAS_READY",
    "ONLINE_RESULT_TEXT_WAIT_OPPONENT_READY",
    "PLAYING_QUESTION_TITLE",
    "PLAYING_READY",
    "PROFILE_LABEL_BET",
    "PROFILE_LABEL_LOSE",
    "PROFILE_LABEL_PLAY",
    "PROFILE_LABEL_RATE",
    "PROFILE_LABEL_TITLE_DIALOG",
    "PROFILE_LABEL_TYPE_CHALLENGE",
    "PROFILE_LABEL_TYPE_MISSION",
    "PROFILE_LABEL_TYPE_PRACTICE",
    "PROFILE_LABEL_WIN",
    "RANKING_BUTTON_TAB_TODAY",
    "RANKING_BUTTON_TAB_WEEK",
    "RANKING_LABEL_CASH",
    "RANKING_LABEL_COMPLETE",
    "RANKING_LABEL_LEVEL",
    "RANKING_LABEL_NAME",
    "RANKING_LABEL_ORDER",
    "RANKING_LABEL_PLAY",
    "SETTING_LABEL_LANGUAGE",
    "SETTING_LABEL_MUSIC",
    "SETTING_LABEL_SOUND",
    "SETTING_LABEL_TITLE_DIALOG",
    "SETTING_LABEL_VIBRATE",
    "SHOP_BUTTON_BUY",
    "SHOP_BUTTON_CANCEL",
    "SHOP_CONNECTING_STORE",
    "SHOP_GRANTED",
    "SHOP_GRANT_LATER",
    "SHOP_LOADING",
    "SHOP_PAYING",
    "SHOP_PURCHASE_CANCELLED",
    "SHOP_REFUSED_NOT_GENUINE",
    "SHOP_REFUSED_NOT_VERIFIED",
    "SHOP_REFUSED_OTHER_PLAYER",
    "SHOP_REFUSED_USED",
    "SHOP_SHEET_TITLE",
    "SHOP_STORE_UNREACHABLE",
    "SHOP_TITLE",
    "NUMBER_GROUP_SEPARATOR",
    "LEVEL_CAPTION",
    "ADVERT_TITLE",
    "TUTORIAL_FINDING_OPPONENT_NAME",
    "HOME_BUTTON_MISSION_LABEL",
    "SPLASH_SOCIAL_LOGIN_NOT_AVAILABLE",
    "TUTORIAL_BUTTON_CHALLENGE",
    "TUTORIAL_BUTTON_HOME",
    "TUTORIAL_BUTTON_PRACTICE",
    "TUTORIAL_LABEL_TITLE_DIALOG",
    "TUT_CHALLENGE_ANSWER_A",
    "TUT_CHALLENGE_ANSWER_B",
    "TUT_CHALLENGE_ANSWER_C",
    "TUT_CHALLENGE_ANSWER_D",
    "TUT_CHALLENGE_BASIC_NODE_1",
    "TUT_CHALLENGE_BASIC_NODE_2",
    "TUT_CHALLENGE_BUTTON_BACK",
    "TUT_CHALLENGE_QUESTION",
    "TUT_CHALLENGE_SHOW_CHAT_PANEL",
    "TUT_CHALLENGE_SHOW_END_1",
    "TUT_CHALLENGE_SHOW_END_2",
    "TUT_CHALLENGE_SHOW_INTRO",
    "TUT_CHALLENGE_SHOW_POINT",
    "TUT_FINDING_BUTTON_CONTINUE",
    "TUT_FINDING_SHOW_BACK",
    "TUT_FINDING_SHOW_COMPLETE_FINDING",
    "TUT_FINDING_SHOW_END",
    "TUT_FINDING_SHOW_FINDING",
    "TUT_HOME_BUTTON_ADS",
    "TUT_HOME_BUTTON_CHALLENGE",
    "TUT_HOME_BUTTON_INVITE",
    "TUT_HOME_BUTTON_MISSION",
    "TUT_HOME_BUTTON_PRATICE",
    "TUT_HOME_BUTTON_RANKING",
    "TUT_HOME_BUTTON_SHARE",
    "TUT_PRATICE_BUTTON_BACK",
    "TUT_PRATICE_BUTTON_CONTINUE",
    "TUT_PRATICE_CORRECT_QUESTION_NUMBER",
    "TUT_PRATICE_END",
    "TUT_PRATICE_INTRO",
    "TUT_PRATICE_TIME_FOR_MATCH",
    "TUT_PRATICE_TIME_FOR_QUESTION",
    "WEBVIEW_TITLE_MOREGAMES",
    "WEBVIEW_TITLE_NEWS",
};

// The printf conversions that callers pass, per format key.
const std::map<std::string, std::string> kFormats = {
    {"PLAYING_QUESTION_TITLE", "%d"},
    {"HOME_DIALOG_INFO_LIKE", "%s"},
    {"HOME_DIALOG_INFO_SHARE", "%s"},
    {"HOME_DIALOG_INFO_VIDEO", "%s"},
    {"ONLINE_RESULT_TEXT_PLAYER_WAS_READY", "%s"},
    {"ONLINE_RESULT_TEXT_PLAYER_WAS_EXIT", "%s"},
    {"FACEBOOK_SHARE_CHALLENGE_RESULT_WIN", "%s%s"},
    {"FACEBOOK_SHARE_PRACTICE_RESULT_WIN", "%s%d%d"},
    {"FACEBOOK_SHARE_MISSION_RESULT_WIN", "%s%d"},
    {"DIALOG_CONTENT_FREE_CHARGE_INVITABLE_TYPE", "%ld"},
    {"INVITE_DIALOG_CONTENT", "%s"},
    {"SHOP_GRANTED", "%ld"},
};

// Lists the printf conversions of a text in order and joined together, which is the form the
// values of kFormats have: "%s scored %d" gives "%s%d", and a text without conversions gives an
// empty string.
std::string conversions(const std::string& value) {
    // The pattern takes flags, width, precision, a length modifier and the conversion letter. A
    // percent sign is among the letters, so an escaped "%%" is one match and appears in the result
    // as "%%". The space is among the flags, so a bare percent sign before a word can match too:
    // "50% discount" yields "% d", which is also how printf would read it.
    static const std::regex conversion("%[-+ #0]*[0-9]*(\\.[0-9]+)?(hh|h|ll|l|z)?[diouxXsfgc%]");
    std::string out;
    // The default-constructed iterator marks the end of the matches. The other one walks value
    // itself without copying it, so value must stay unchanged during the loop.
    for (std::sregex_iterator it(value.begin(), value.end(), conversion), end; it != end; ++it)
        out += it->str();
    return out;
}

// Reads one language file from the source tree and parses it anew on each call; language 1 is
// content/client/language/1.localized. A map holds one entry per key, so a key written twice in
// the file counts once in the size of the result.
std::map<std::string, std::string> shippedTexts(int lang) {
    std::map<std::string, std::string> entries;
    localized::parseLocalizedText(
        readFile(sourceRoot() / "content/client/language" / (std::to_string(lang) + ".localized")), entries);
    return entries;
}

}  // namespace

// Checks the files against kKeys, so a new key that a screen looks up has to be added both to that
// list and to the two language files.
TEST(ShippedTexts, EveryKeyHasATextInBothLanguages) {
    for (int lang : {1, 2}) {
        SCOPED_TRACE("language " + std::to_string(lang));
        auto entries = shippedTexts(lang);
        for (const char* key : kKeys) {
            auto entry = entries.find(key);
            // An assertion rather than an expectation, because the next lines read through the
            // iterator. It leaves the whole test, so the first missing key hides the results for
            // the keys after it.
            ASSERT_NE(entry, entries.end()) << key;
            EXPECT_FALSE(entry->second.empty()) << key;
            // A text that merely repeats its key counts as missing. The comparison is by content,
            // since the left side is a std::string.
            EXPECT_NE(entry->second, key);
        }
    }
    // Compares the number of entries, so a text added to one language alone is noticed even when
    // its key is not in kKeys.
    EXPECT_EQ(shippedTexts(1).size(), shippedTexts(2).size());
}

TEST(ShippedTexts, FormatsTakeTheArgumentsTheirCallersPass) {
    for (int lang : {1, 2}) {
        auto entries = shippedTexts(lang);
        // Goes through the entries of the file and not through kFormats, so that texts whose
        // callers pass no arguments are checked as well.
        for (const auto& [key, value] : entries) {
            SCOPED_TRACE(key + " in language " + std::to_string(lang));
            auto format = kFormats.find(key);
            // A key without a row in kFormats must have no conversion at all. For the others the
            // order counts as well as the kind: FACEBOOK_SHARE_MISSION_RESULT_WIN needs "%s%d",
            // and a translation that puts the number first gives "%d%s" and fails, since printf
            // takes its arguments by position.
            EXPECT_EQ(conversions(value), format == kFormats.end() ? "" : format->second) << value;
        }
    }
}

TEST(ShippedTexts, EveryEntryLineParses) {
    // A line meant as an entry but dropped by the format rules (a "//" in a value, a CR) would
    // show its key on screen; comments are the only lines that may yield nothing.
    for (int lang : {1, 2}) {
        // The raw text is read next to the parsed one, because the parser's result alone can't
        // tell which lines it dropped.
        std::string text = readFile(sourceRoot() / "content/client/language" / (std::to_string(lang) + ".localized"));
        EXPECT_EQ(text.find('\r'), std::string::npos);
        size_t entryLines = 0;
        // Walks the text line by line. start is the first character of the current line, and the
        // loop ends once it reaches the size of the text.
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            // On a last line without a newline, end is npos and the length is far too large;
            // substr cuts it to what is left of the text.
            std::string line = text.substr(start, end - start);
            // An entry is recognised by a quote in its first column, without the help of the
            // parser that is being checked.
            if (!line.empty() && line[0] == '"')
                ++entryLines;
            // The case of npos has to be handled apart: npos + 1 wraps to 0, and the loop would
            // start over at the first line forever.
            start = end == std::string::npos ? text.size() : end + 1;
        }
        // A key that occurs twice fails here too: two lines are counted, but the map holds one
        // entry.
        EXPECT_EQ(shippedTexts(lang).size(), entryLines);
    }
}

TEST(ShippedLists, EmoticonsAndPhrasesReadAsStringArrays) {
    struct Case {
        const char* path;
        // Both bounds are inclusive, so 24 and 24 ask for exactly 24 items.
        size_t minimum, maximum;
    } cases[] = {
        {"content/client/res/emoticon.plist", 24, 24},
        {"content/client/res/fast_msg.plist", 10, 20},
        {"content/service/message/1.plist", 10, 20},
        {"content/service/message/2.plist", 10, 20},
    };
    std::set<std::string> emoticons;
    // The order of the rows matters: the first list becomes the set of emoticons that the later
    // lists are compared with, so emoticon.plist has to stay on top.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        engine::ValueVector items =
            engine::FileUtils::shared().getValueVectorFromFile((sourceRoot() / c.path).string());
        EXPECT_GE(items.size(), c.minimum);
        EXPECT_LE(items.size(), c.maximum);
        std::set<std::string> distinct;
        for (const auto& item : items) {
            // Stops the test at an item of another type, such as a number in the list, before it
            // is read as a string.
            ASSERT_EQ(item.getType(), engine::Value::Type::STRING);
            EXPECT_FALSE(item.asString().empty());
            distinct.insert(item.asString());
        }
        // The set drops repeats, so equal sizes mean that no item occurs twice; ten items with one
        // repeated would give 9 against 10.
        EXPECT_EQ(distinct.size(), items.size());
        // The set is still empty on the first row, which fills it. The phrase lists are checked
        // against the emoticons but not against each other, so two of them may share a phrase.
        if (emoticons.empty())
            emoticons = distinct;
        else
            for (const auto& phrase : distinct)
                EXPECT_EQ(emoticons.count(phrase), 0u) << phrase << " would show as an emoticon";
    }
}
