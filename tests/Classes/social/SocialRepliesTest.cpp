// The client's readers of the social network's replies and the names it derives from them:
// identities, friend lists, safe file names for user ids, the reward text and cut names.
#include <gtest/gtest.h>

#include "plugins/AvatarFBLoader.h"
#include "plugins/FacebookHelper.h"
#include "scenes/InviteScene.h"

using qozuser::FacebookHelper;

// A reply is accepted only when its root is an object with a string id and no error object: the
// number 42 as id is refused, and so is a good id next to an error. A cover that is not an object
// leaves the cover fields empty without failing the reply.
TEST(SocialReplies, IdentityNeedsAnIdAndNoErrorObject) {
    struct Case {
        const char* json;
        bool ok;
        const char* id;
        const char* coverId;
        const char* coverSource;
    } cases[] = {
        {R"({"id":"42","name":"Ann","cover":{"id":"7","source":"http://x/c.png"}})", true, "42", "7", "http://x/c.png"},
        {R"({"id":"42","name":"Ann"})", true, "42", "", ""},
        {R"({"id":"42","cover":"not an object"})", true, "42", "", ""},
        {R"({"name":"Ann"})", false, "", "", ""},
        {R"({"id":42,"name":"Ann"})", false, "", "", ""},
        {R"({"error":{"message":"Invalid access token","code":190}})", false, "", "", ""},
        {R"({"id":"42","error":{"message":"half an answer"}})", false, "", "", ""},
        {R"([{"id":"42"}])", false, "", "", ""},
        {"", false, "", "", ""},
        {"{\"id\":\"4", false, "", "", ""},
    };
    for (const Case& c : cases) {
        FacebookHelper::Identity identity;
        EXPECT_EQ(FacebookHelper::parseIdentity(c.json, identity), c.ok) << c.json;
        // What a refused reply leaves in the identity is not checked, so callers must look at the
        // result first.
        if (!c.ok)
            continue;
        EXPECT_EQ(identity.id, c.id) << c.json;
        EXPECT_EQ(identity.coverId, c.coverId) << c.json;
        EXPECT_EQ(identity.coverSource, c.coverSource) << c.json;
    }
}

// An entry that is no object still takes its place: the 7 gives a friend with empty id and url
// ahead of "c". The list comes back empty when the root is not an object or "data" is not an
// array.
TEST(SocialReplies, FriendListsKeepTheirOrderAndOddListsGiveNone) {
    struct Case {
        const char* json;
        std::vector<std::string> ids;
        std::vector<std::string> urls;
    } cases[] = {
        {R"({"data":[{"id":"a","name":"Ann","picture":{"data":{"url":"http://p/a"}}},{"id":"b","name":"Bo"}]})",
         {"a", "b"},
         {"http://p/a", ""}},
        {R"({"data":[]})", {}, {}},
        {R"({"data":{"id":"a"}})", {}, {}},
        {R"([{"id":"a"}])", {}, {}},
        {R"({"data":[7,{"id":"c","picture":{"data":"x"}}]})", {"", "c"}, {"", ""}},
        {"not json", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<qozuser::FacebookUserData*> friends = FacebookHelper::parseInvitableFriends(c.json);
        std::vector<std::string> ids, urls;
        for (qozuser::FacebookUserData* f : friends) {
            // The strings are copied out before the release below, which gives up the reference
            // the caller holds on each friend.
            ids.push_back(f->inviteId);
            urls.push_back(f->pictureUrl);
            EXPECT_FALSE(f->selected);
            f->release();
        }
        EXPECT_EQ(ids, c.ids) << c.json;
        EXPECT_EQ(urls, c.urls) << c.json;
    }
}

// Letters, digits, "_" and "-" pass unchanged; one other byte turns the whole id into "x" plus two
// hex digits per byte, so "a/b" becomes 61 2f 62. An empty id leaves the bare "x".
TEST(SocialReplies, UserIdsBecomeFileNamesInsideTheCacheFolder) {
    struct Case {
        // A std::string, since a C string would end at the zero byte inside the last id.
        std::string id;
        std::string stem;
    } cases[] = {
        {"10000001", "10000001"},
        {"inv_ab-CD", "inv_ab-CD"},
        {"../../escaped", "x2e2e2f2e2e2f65736361706564"},
        {"a/b", "x612f62"},
        {"", "x"},
        {".", "x2e"},
        {std::string("a\0b", 3), "x610062"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AvatarFBLoader::fileStemFor(c.id), c.stem) << c.id;
        std::string path = AvatarFBLoader::relativePathFor(c.id);
        EXPECT_EQ(path.rfind("facebook-images/", 0), 0u) << path;
        // The folder prefix is 16 characters long, so both searches start at the file name and
        // skip the folder's own slash.
        EXPECT_EQ(path.find("..", 16), std::string::npos) << path;
        EXPECT_EQ(path.find('/', 16), std::string::npos) << path;
    }
    // A very long id still gives a bounded name.
    EXPECT_LE(AvatarFBLoader::fileStemFor(std::string(5000, '/')).size(), 200u);
}

// Unlike printf, formatNumber leaves "%%" and "%n" as they stand, while "%s" takes the number too.
TEST(SocialReplies, RewardTextAndCutNames) {
    struct Format {
        const char* text;
        long value;
        const char* shown;
    } formats[] = {
        {"You received %ld coins.", 200, "You received 200 coins."},
        {"%d", -5, "-5"},
        {"100%% sure: %d", 3, "100%% sure: 3"},
        {"no number", 3, "no number"},
        {"%n%s", 7, "%n7"},
    };
    for (const Format& f : formats)
        EXPECT_EQ(InviteScene::formatNumber(f.text, f.value), f.shown) << f.text;

    struct Name {
        std::string name;
        // Counted in code points, not bytes: the 20 characters of the second name fit although
        // they take more bytes in UTF-8. The ellipsis comes on top of the limit, so "abcdefgh" cut
        // at 5 shows six characters.
        size_t most;
        std::string shown;
    } names[] = {
        {"Linh", 24, "Linh"},
        {"Nguyễn Thị Minh Khai", 20, "Nguyễn Thị Minh Khai"},
        {"abcdefgh", 5, "abcde\u2026"},
        {"Thảo 🎉🌸 Vy", 6, "Thảo 🎉\u2026"},
        {"", 3, ""},
    };
    for (const Name& n : names)
        EXPECT_EQ(InviteScene::shortName(n.name, n.most), n.shown) << n.name;
}
