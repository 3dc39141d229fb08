/*
 * Serves the social network's HTTP routes: a browser sign-in that ends in a redirect carrying an
 * access token, JSON routes about the token's user, and picture routes that need no token.
 * prepare() must run before addRoutes(), which dereferences the store and the pictures made there
 * and hands references to them to the handlers. Both objects therefore have to live as long as the
 * server can call a handler. Routes that need a user are wrapped by signedIn, which turns the
 * token into a SocialUser or answers 401 itself.
 */
#include "sandbox/social/SocialArea.h"

#include <httplib.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <regex>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/network/UrlEncode.h"
#include "sandbox/Secrets.h"
#include "sandbox/social/SocialPictures.h"
#include "sandbox/social/SocialStore.h"

namespace sandbox {
namespace {

using Json = rapidjson::Writer<rapidjson::StringBuffer>;

// Upper bound for the limit parameter: a request for 9000 friends is cut to 5000, not refused.
constexpr size_t MAX_FRIENDS = 5000;
constexpr size_t DEFAULT_FRIENDS = 25;
// The refusal text in the POST handler of /me/apprequests spells this number out, so the two have
// to change together.
constexpr size_t MAX_INVITES = 50;

std::string baseOf(const httplib::Request& request) {
    return "http://" + request.get_header_value("Host");
}

void replyJson(httplib::Response& response, const rapidjson::StringBuffer& body, int status = 200) {
    response.status = status;
    response.set_content(body.GetString(), body.GetSize(), "application/json");
}

// Wraps the message in an "error" object, with the type chosen by the status alone. Code 100
// stands for the ordinary refusals; signedIn passes its own codes with its 401 answers.
void replyError(httplib::Response& response, int status, const std::string& message, int code = 100) {
    rapidjson::StringBuffer buffer;
    Json json(buffer);
    json.StartObject();
    json.Key("error");
    json.StartObject();
    json.Key("message");
    json.String(message.c_str(), static_cast<rapidjson::SizeType>(message.size()));
    json.Key("type");
    json.String(status == 401 ? "OAuthException" : "GraphMethodException");
    json.Key("code");
    json.Int(code);
    json.EndObject();
    json.EndObject();
    replyJson(response, buffer, status);
}

// Writes one name and text value, so it may be called only while an object is open. The explicit
// length keeps a value whole even if it holds a zero byte.
void key(Json& json, const char* name, const std::string& value) {
    json.Key(name);
    json.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

// Looks at the access_token parameter first and at the Authorization header only when that
// parameter is absent. A parameter that is present but empty still wins and gives the empty text,
// which signedIn treats as no token.
std::string tokenOf(const httplib::Request& request) {
    if (request.has_param("access_token"))
        return request.get_param_value("access_token");
    std::string header = request.get_header_value("Authorization");
    // rfind() with position 0 tests the start of the text only; the prefix is 7 characters with
    // its space, which is why substr() starts at 7.
    if (header.rfind("Bearer ", 0) == 0)
        return header.substr(7);
    return {};
}

// Splits at commas and drops empty parts, so "id,,name" gives two entries and an empty text gives
// none. Spaces are kept, and so are order and duplicates.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// Only a loopback address may receive a token: the sandbox hands tokens to programs on this
// machine, never to another host.
bool loopbackRedirect(const std::string& uri) {
    // The host must end where the port or the path starts: "http://127.0.0.1:80@evil/" names
    // another host.
    static const std::regex loopback(R"(^http://(127\.0\.0\.1|localhost)(:[0-9]{1,5})?(/[^@#\\]*)?$)");
    return uri.size() < 2048 && std::regex_match(uri, loopback);
}

// Makes text fit for element content and for quoted attribute values, both of which loginPage()
// needs. Each source character is looked at once and the output is never scanned again, so the
// ampersands added here are not escaped a second time.
std::string htmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Builds the sign-in form, with a problem line when an attempt has failed. The form's action and
// field names have to match what the POST handler of /dialog/oauth reads.
std::string loginPage(const std::string& redirectUri, const std::string& state, const std::string& problem) {
    std::string page =
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Sign in</title>"
        "<style>body{font-family:sans-serif;background:#281a60;color:#fff;display:flex;justify-content:center}"
        "form{background:#fff6e4;color:#4a2c18;padding:24px;border-radius:12px;margin-top:60px;width:320px}"
        "input{width:100%;margin:6px 0 14px;padding:8px;box-sizing:border-box}"
        "button{background:#4267b2;color:#fff;border:0;border-radius:8px;padding:10px 18px;font-size:16px}"
        ".problem{color:#e2404e}</style></head><body><form method=\"post\" action=\"/dialog/oauth\">"
        "<h2>Sign in to continue to Quorvanta</h2>";
    if (!problem.empty())
        page += "<p class=\"problem\">" + htmlEscape(problem) + "</p>";
    // The redirect address and the state travel through the form as hidden fields, as the handlers
    // keep nothing between showing the page and receiving the post. Both come from the request,
    // hence the escaping.
    page +=
        "<label>Email<input name=\"email\" autocomplete=\"username\"></label>"
        "<label>Password<input name=\"password\" type=\"password\" autocomplete=\"current-password\"></label>"
        "<input type=\"hidden\" name=\"redirect_uri\" value=\"" +
        htmlEscape(redirectUri) +
        "\">"
        "<input type=\"hidden\" name=\"state\" value=\"" +
        htmlEscape(state) +
        "\">"
        "<button type=\"submit\">Continue</button></form></body></html>";
    return page;
}

// Reads a whole file into memory. When it cannot be opened, the result is false and `out` stays as
// it was; an empty file gives true and an empty text.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream data;
    data << in.rdbuf();
    out = data.str();
    return true;
}

}  // namespace

SocialArea::SocialArea(const SandboxConfig& config) : config_(config) {}

// Defaulted here, where SocialStore and SocialPictures are complete types, as a unique_ptr needs
// in order to delete them.
SocialArea::~SocialArea() = default;

// Creates the store and the pictures that addRoutes() relies on. A second call after addRoutes()
// would replace both objects and leave the handlers with references to the destroyed ones.
void SocialArea::prepare(SandboxDatabase& database, const std::string& dataDir) {
    // The same setting is sent to the browser as expires_in after a sign-in, so the store and the
    // client work from one lifetime.
    store_ = std::make_unique<SocialStore>(database, config_.tokenSeconds);
    store_->prepare(config_.seedPassword);
    pictures_ = std::make_unique<SocialPictures>(dataDir + "/social-pictures");
}

void SocialArea::addRoutes(httplib::Server& http) {
    // These name the objects themselves, not the members, so the handlers that capture them stay
    // valid after this method returns and need no access to `this`.
    SocialStore& store = *store_;
    SocialPictures& pictures = *pictures_;
    const int tokenSeconds = config_.tokenSeconds;

    // Runs `handler` with the token's user, or answers 401.
    auto signedIn =
        [&store](std::function<void(const SocialUser&, const httplib::Request&, httplib::Response&)> handler) {
            // `handler` is captured by value because the argument of signedIn is gone by the time
            // a request arrives.
            return [&store, handler](const httplib::Request& request, httplib::Response& response) {
                std::string token = tokenOf(request);
                // A missing token and a refused one both give 401, but with different codes, 2500
                // here and 190 below, so a client can tell them apart.
                if (token.empty())
                    return replyError(response, 401, "An active access token must be used", 2500);
                // Filled in by userOfToken() and read only when no user came back, to choose
                // between the expired and the unknown wording. The log line names the path but not
                // the token.
                bool expired = false;
                std::optional<SocialUser> user = store.userOfToken(token, expired);
                if (!user) {
                    engine::log("sandbox: refused %s token on %s", expired ? "an expired" : "an unknown",
                                request.path.c_str());
                    return replyError(response, 401, expired ? "The access token has expired" : "Invalid access token",
                                      190);
                }
                handler(*user, request, response);
            };
        };

    http.Get("/dialog/oauth", [](const httplib::Request& request, httplib::Response& response) {
        // A missing parameter reads as an empty text, which loopbackRedirect() refuses, so the
        // form is never shown without a place to return to.
        std::string redirect = request.get_param_value("redirect_uri");
        if (!loopbackRedirect(redirect)) {
            response.status = 400;
            response.set_content("redirect_uri must be a loopback http address\n", "text/plain");
            return;
        }
        response.set_content(loginPage(redirect, request.get_param_value("state"), ""), "text/html; charset=utf-8");
    });
    http.Post("/dialog/oauth", [&store, tokenSeconds](const httplib::Request& request, httplib::Response& response) {
        std::string redirect = request.get_param_value("redirect_uri");
        std::string state = request.get_param_value("state");
        // Checked again although the GET handler did so: the post is a request of its own, and its
        // hidden fields hold whatever the client sent.
        if (!loopbackRedirect(redirect)) {
            response.status = 400;
            response.set_content("redirect_uri must be a loopback http address\n", "text/plain");
            return;
        }
        std::optional<SocialUser> user =
            store.checkPassword(request.get_param_value("email"), request.get_param_value("password"));
        if (!user) {
            // Shows the form again with the same redirect address and state, so the next attempt
            // can still finish. The message does not say whether the email or the password was
            // wrong.
            response.status = 401;
            response.set_content(loginPage(redirect, state, "Wrong email or password."), "text/html; charset=utf-8");
            return;
        }
        std::string token = store.issueToken(user->id);
        engine::log("sandbox: %s signed in", user->id.c_str());
        // Joins with '&' when the address already has a query: "/done" becomes
        // "/done?access_token=..." and "/done?x=1" becomes "/done?x=1&access_token=...". The state
        // goes back as it came, so the client can match the answer to its own request; it is
        // encoded because it is free text that could otherwise add parameters.
        response.set_redirect(redirect + (redirect.find('?') == std::string::npos ? "?" : "&") +
                              "access_token=" + engine::urlEncode(token) +
                              "&expires_in=" + std::to_string(tokenSeconds) + "&state=" + engine::urlEncode(state));
    });

    http.Get("/me", signedIn([](const SocialUser& user, const httplib::Request& request, httplib::Response& response) {
                 // Fields are answered in the order asked for. An unknown name is skipped without
                 // an error, and so is "cover" for a user who has none.
                 std::vector<std::string> fields =
                     splitList(request.has_param("fields") ? request.get_param_value("fields") : "id,name");
                 rapidjson::StringBuffer buffer;
                 Json json(buffer);
                 json.StartObject();
                 for (const std::string& field : fields) {
                     if (field == "id")
                         key(json, "id", user.id);
                     else if (field == "name")
                         key(json, "name", user.name);
                     else if (field == "cover" && !user.coverId.empty()) {
                         json.Key("cover");
                         json.StartObject();
                         key(json, "id", user.coverId);
                         // Has to fit the pattern of the /pictures/cover- route further down,
                         // which serves the file without a token.
                         key(json, "source", baseOf(request) + "/pictures/cover-" + user.coverId + ".png");
                         json.EndObject();
                     }
                 }
                 json.EndObject();
                 replyJson(response, buffer);
             }));

    http.Get("/me/invitable_friends",
             signedIn([&store](const SocialUser& user, const httplib::Request& request, httplib::Response& response) {
                 size_t limit = DEFAULT_FRIENDS;
                 if (request.has_param("limit")) {
                     try {
                         // stoul() throws both for a text that does not start with a number and
                         // for one too large for its type; the handler turns either into a 400.
                         // The explicit size_t lets min() compare types that can differ between
                         // platforms.
                         limit = std::min<size_t>(MAX_FRIENDS, std::stoul(request.get_param_value("limit")));
                     } catch (const std::exception&) {
                         return replyError(response, 400, "limit must be a number");
                     }
                 }
                 rapidjson::StringBuffer buffer;
                 Json json(buffer);
                 json.StartObject();
                 json.Key("data");
                 json.StartArray();
                 std::string base = baseOf(request);
                 for (const InvitableFriend& f : store.invitableFriends(user.id, limit)) {
                     json.StartObject();
                     // Two identifiers are in play: the invite id is what a client posts back in
                     // "to", while the picture address below is built from the user id.
                     key(json, "id", f.inviteId);
                     key(json, "name", f.name);
                     json.Key("picture");
                     json.StartObject();
                     json.Key("data");
                     json.StartObject();
                     json.Key("is_silhouette");
                     json.Bool(false);
                     // Leads to the last route of this method, which matches the path alone and
                     // does not look at the type parameter.
                     key(json, "url", base + "/" + f.userId + "/picture?type=large");
                     json.EndObject();
                     json.EndObject();
                     json.EndObject();
                 }
                 json.EndArray();
                 json.EndObject();
                 replyJson(response, buffer);
             }));

    http.Get("/me/apprequests",
             signedIn([&store](const SocialUser& user, const httplib::Request&, httplib::Response& response) {
                 rapidjson::StringBuffer buffer;
                 Json json(buffer);
                 json.StartObject();
                 json.Key("data");
                 json.StartArray();
                 for (const SentInvitation& i : store.sentInvitations(user.id)) {
                     json.StartObject();
                     // One request can invite several people, so the request id alone would repeat
                     // between rows; with the receiver added, request 12 to user 7 reads "12_7".
                     key(json, "id", i.requestId + "_" + i.toId);
                     json.Key("to");
                     json.StartObject();
                     key(json, "id", i.toId);
                     key(json, "name", i.toName);
                     json.EndObject();
                     json.Key("created_time");
                     json.Int64(i.createdAt);
                     json.EndObject();
                 }
                 json.EndArray();
                 json.EndObject();
                 replyJson(response, buffer);
             }));

    http.Post("/me/apprequests",
              signedIn([&store](const SocialUser& user, const httplib::Request& request, httplib::Response& response) {
                  std::vector<std::string> to = splitList(request.get_param_value("to"));
                  if (to.empty())
                      return replyError(response, 400, "to must name at least one invite id");
                  // Counts the ids as sent, so one that is named twice counts twice.
                  if (to.size() > MAX_INVITES)
                      return replyError(response, 400, "at most 50 invite ids per request");
                  std::vector<std::string> invited;
                  std::string unknown;
                  std::optional<std::string> requestId =
                      store.invite(user.id, to, request.get_param_value("message"), invited, unknown);
                  // No request id means the store met an invite id it does not know; `unknown`
                  // then names it, while `invited` is used only on success.
                  if (!requestId)
                      return replyError(response, 400, "unknown invite id: " + unknown);
                  rapidjson::StringBuffer buffer;
                  Json json(buffer);
                  json.StartObject();
                  key(json, "request", *requestId);
                  json.Key("to");
                  json.StartArray();
                  for (const std::string& id : invited)
                      json.String(id.c_str());
                  json.EndArray();
                  json.EndObject();
                  replyJson(response, buffer);
              }));

    http.Post("/me/feed",
              signedIn([&store](const SocialUser& user, const httplib::Request& request, httplib::Response& response) {
                  Share share;
                  share.kind = "link";
                  // The parameter names differ from the fields: "name" is kept as the title and
                  // "message" as the caption. listShares maps them back when it lists the links.
                  share.link = request.get_param_value("link");
                  share.title = request.get_param_value("name");
                  share.caption = request.get_param_value("message");
                  // Tests the start of the text only, and in lower case; an empty or missing link
                  // is refused here too.
                  if (share.link.rfind("http://", 0) != 0 && share.link.rfind("https://", 0) != 0)
                      return replyError(response, 400, "link must be an http address");
                  int64_t id = store.addShare(user.id, share);
                  rapidjson::StringBuffer buffer;
                  Json json(buffer);
                  json.StartObject();
                  // The user id is put in front of the share's number, so share 5 of user 7 is
                  // "7_5".
                  key(json, "id", user.id + "_" + std::to_string(id));
                  json.EndObject();
                  replyJson(response, buffer);
              }));

    http.Post("/me/photos", signedIn([&store, &pictures](const SocialUser& user, const httplib::Request& request,
                                                         httplib::Response& response) {
                  // Used only to test that the body is a picture. What gets stored is the body as
                  // sent, not a new encoding of it.
                  engine::Image check;
                  if (request.body.empty() ||
                      !check.initWithImageData(reinterpret_cast<const unsigned char*>(request.body.data()),
                                               request.body.size()))
                      return replyError(response, 400, "the request body must be a PNG or JPEG picture");
                  Share share;
                  share.kind = "photo";
                  share.caption = request.get_param_value("caption");
                  // Eight random bytes give 16 hex digits, which keeps uploads from sharing a
                  // name. The extension is neutral because the format is not recorded.
                  share.pictureFile = pictures.folder() + "/share-" + randomHex(8) + ".img";
                  // The file is written before the share is added, so the 500 answer below returns
                  // without leaving an entry in the store.
                  std::ofstream out(share.pictureFile, std::ios::binary);
                  out.write(request.body.data(), static_cast<std::streamsize>(request.body.size()));
                  if (!out.good())
                      return replyError(response, 500, "the picture could not be stored");
                  out.close();
                  int64_t id = store.addShare(user.id, share);
                  rapidjson::StringBuffer buffer;
                  Json json(buffer);
                  json.StartObject();
                  // The plain number is what /photos/ takes; post_id has the same form as the id
                  // that /me/feed returns.
                  key(json, "id", std::to_string(id));
                  key(json, "post_id", user.id + "_" + std::to_string(id));
                  json.EndObject();
                  replyJson(response, buffer);
              }));

    // Makes the handler for one kind of share. `kind` is kept as a bare pointer for as long as the
    // route exists, so it has to be a string literal, as in both calls below.
    auto listShares = [&store](const char* kind) {
        return [&store, kind](const SocialUser& user, const httplib::Request&, httplib::Response& response) {
            rapidjson::StringBuffer buffer;
            Json json(buffer);
            json.StartObject();
            json.Key("data");
            json.StartArray();
            for (const Share& s : store.shares(user.id)) {
                // The store returns the user's links and photos together; the other kind is left
                // out here.
                if (s.kind != kind)
                    continue;
                json.StartObject();
                key(json, "id", std::to_string(s.id));
                if (s.kind == "link") {
                    key(json, "link", s.link);
                    key(json, "name", s.title);
                    key(json, "message", s.caption);
                } else {
                    key(json, "caption", s.caption);
                    json.Key("bytes");
                    std::error_code error;
                    json.Uint64(std::filesystem::file_size(s.pictureFile, error));
                }
                json.Key("created_time");
                json.Int64(s.createdAt);
                json.EndObject();
            }
            json.EndArray();
            json.EndObject();
            replyJson(response, buffer);
        };
    };
    http.Get("/me/feed", signedIn(listShares("link")));
    http.Get("/me/photos", signedIn(listShares("photo")));
    http.Get(R"(/photos/(\d+))",
             signedIn([&store](const SocialUser& user, const httplib::Request& request, httplib::Response& response) {
                 std::optional<Share> share = store.share(user.id, std::stoll(request.matches[1].str()));
                 std::string data;
                 // The order matters: the share must exist before its kind is read, and the file
                 // is opened only for a photo. A link's number therefore gives the same 404 as an
                 // unknown one.
                 if (!share || share->kind != "photo" || !readFile(share->pictureFile, data))
                     return replyError(response, 404, "no such photo");
                 // Sent as plain bytes, since the file may be PNG or JPEG and the share does not
                 // say which.
                 response.set_content(data, "application/octet-stream");
             }));

    http.Get(R"(/pictures/cover-(\w+)\.png)",
             [&pictures](const httplib::Request& request, httplib::Response& response) {
                 std::string data;
                 // The pattern admits only letters, digits and underscores, so the id brings no
                 // slash or dot into the lookup. An empty result means there is no file for it.
                 std::string file = pictures.coverFile(request.matches[1].str());
                 if (file.empty() || !readFile(file, data)) {
                     response.status = 404;
                     return;
                 }
                 response.set_content(data, "image/png");
             });
    http.Get(R"(/pictures/profile-(\w+)\.png)",
             [&pictures](const httplib::Request& request, httplib::Response& response) {
                 std::string data;
                 // Reached through the redirect of the /picture route, whose address has to keep
                 // fitting this pattern.
                 std::string file = pictures.profileFile(request.matches[1].str());
                 if (file.empty() || !readFile(file, data)) {
                     response.status = 404;
                     return;
                 }
                 response.set_content(data, "image/png");
             });

    // The game's fan page: what the like reward and the information window open.
    http.Get("/quorvanta", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<!doctype html><html><head><meta charset=\"utf-8\"><title>Quorvanta</title></head>"
                             "<body><h1>Quorvanta</h1><p>The trivia duel game's page. Like it to get coins.</p>"
                             "</body></html>",
                             "text/html; charset=utf-8");
    });

    // The public picture of a user id. The edge-case account's friends answer the way a
    // misbehaving picture service would: a redirect to a local file, to another host, a page
    // that is not a picture.
    http.Get(R"(/([^/]+)/picture)", [&store](const httplib::Request& request, httplib::Response& response) {
        // The first path segment is the user id: "/7/picture?type=large" looks up user 7, as the
        // query is not part of the matched path.
        std::optional<SocialUser> user = store.user(request.matches[1].str());
        if (!user)
            return replyError(response, 404, "no such user");
        const std::string& kind = user->pictureKind;
        if (kind == "redirect-file")
            return response.set_redirect("file:///etc/passwd");
        if (kind == "redirect-host")
            return response.set_redirect("http://127.0.0.2:9/picture.png");
        // Answers with status 200, so a client can notice the problem only from the content type
        // or the bytes.
        if (kind == "not-image")
            return response.set_content("<html><body>not a picture</body></html>", "text/html");
        // The normal case for every other kind: the client is sent on to /pictures/profile-7.png
        // for user 7, on the host it already talks to.
        response.set_redirect(baseOf(request) + "/pictures/profile-" + user->id + ".png");
        (void)kind;
    });
}

}  // namespace sandbox
