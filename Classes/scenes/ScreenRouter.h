// The one registry of screen factories. A screen that opens another asks the router by name, so
// screens built later plug in by registering their factory (at launch, or in a test) and the
// screens that lead to them need no change. Asking for a screen nobody registered logs
// "ScreenRouter: no screen NAME yet" and changes nothing.
//
// A factory gets an optional argument (the response that opens the screen: the quick-match
// reply for matchmaking, the reconnection reply for a rejoined game) and returns the new scene,
// or null when it cannot be built.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace engine {
class Node;
class Ref;
class Scene;
}  // namespace engine

// The screen names, which are also the root scenes' node names.
namespace screens {
inline constexpr char SPLASH[] = "Splash";
inline constexpr char SPLASH_LOGIN[] = "SplashLogin";  // the start screen in login mode
inline constexpr char SPLASH_CHANGE_LANGUAGE[] = "SplashChangeLanguage";
inline constexpr char HOME[] = "Home";
inline constexpr char FINDING[] = "Finding";                      // matchmaking; argument: FindingResponse
inline constexpr char ONLINE_PLAY_REJOIN[] = "OnlinePlayRejoin";  // argument: ReconnectionResponse
inline constexpr char ONLINE_PLAY[] = "OnlinePlay";               // a new duel with the match in the player data
inline constexpr char ONLINE_PLAY_TUTORIAL[] = "OnlinePlayTutorial";  // the scripted duel (its scene is "OnlinePlay")
inline constexpr char ONLINE_RESULT[] = "OnlineResult";           // the result of the duel just played
inline constexpr char MISSION_REJOIN[] = "MissionRejoin";         // argument: ReconnectionResponse
inline constexpr char PRACTICE[] = "Practice";                    // offline practice
inline constexpr char MISSION[] = "Mission";                      // the day's mission game
inline constexpr char RANKING[] = "Ranking";
inline constexpr char INVITE[] = "Invite";
inline constexpr char CHARGING[] = "Charging";  // the coin shop
}  // namespace screens

// Dialog names of the same registry.
namespace dialogs {
inline constexpr char ACCEPT_INVITE[] = "AcceptInvite";  // response: InviteResponse
inline constexpr char PRACTICE_FEE[] = "PracticeFee";    // number: the fee; onConfirm: go
inline constexpr char MISSION[] = "Mission";             // onConfirm: go
inline constexpr char PROFILE[] = "Profile";
inline constexpr char SETTING[] = "Setting";
inline constexpr char GUIDE[] = "Guide";  // owner: the screen the guide explains
inline constexpr char DEV_INFO[] = "DevInfo";
inline constexpr char WEBVIEW[] = "Webview";  // text: the address; title: the title
inline constexpr char CHAT[] = "Chat";        // onText(the chosen phrase or emoticon code)
}  // namespace dialogs

// Layers put over a screen (tutorials); the factory gets the screen.
namespace layers {
inline constexpr char HOME_TUTORIAL[] = "HomeTutorial";
inline constexpr char FINDING_TUTORIAL[] = "FindingTutorial";  // the matchmaking guide
inline constexpr char OFFLINE_TUTORIAL[] = "OfflineTutorial";  // the first practice game's guide
}  // namespace layers

class BaseDialog;

// What a dialog factory may need; each dialog reads the fields its comment above names.
struct DialogArguments {
    engine::Ref* response = nullptr;
    engine::Node* owner = nullptr;
    int number = 0;
    std::string text;
    std::string title;
    std::function<void()> onConfirm;
    std::function<void(int)> onChoice;
    std::function<void(const std::string&)> onText;
};

// How the running scene gives way to the new one.
enum class ScreenTransition { NONE, SLIDE_FROM_RIGHT, SLIDE_FROM_LEFT, FADE, FADE_WHITE, CROSS_FADE };

class ScreenRouter {
public:
    using Factory = std::function<engine::Scene*(engine::Ref* argument)>;
    using DialogFactory = std::function<BaseDialog*(const DialogArguments& arguments)>;
    using LayerFactory = std::function<engine::Node*(engine::Node* screen)>;

    static ScreenRouter& shared();

    void registerScreen(const std::string& name, Factory factory);
    void unregisterScreen(const std::string& name);
    bool hasScreen(const std::string& name);
    // A new scene of the screen, or null (with a log line) when none is registered.
    engine::Scene* create(const std::string& name, engine::Ref* argument = nullptr);
    // Replaces the running scene by a new scene of the screen. Main thread only. False, and
    // nothing changes, when the screen is not registered or could not be built.
    bool go(const std::string& name, ScreenTransition transition, float seconds, engine::Ref* argument = nullptr);

    void registerDialog(const std::string& name, DialogFactory factory);
    void unregisterDialog(const std::string& name);
    // A new dialog (not yet shown), or null with the same log line as for screens.
    BaseDialog* createDialog(const std::string& name, const DialogArguments& arguments = {});

    void registerLayer(const std::string& name, LayerFactory factory);
    // A new layer for the screen (not yet added), or null with the same log line.
    engine::Node* createLayer(const std::string& name, engine::Node* screen);

    // Wraps a scene in a transition (NONE returns it as it is).
    static engine::Scene* wrap(engine::Scene* scene, ScreenTransition transition, float seconds);

private:
    ScreenRouter() = default;

    std::mutex mutex_;
    std::map<std::string, Factory> factories_;
    std::map<std::string, DialogFactory> dialogFactories_;
    std::map<std::string, LayerFactory> layerFactories_;
};
