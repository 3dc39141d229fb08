// The first screen and the only way into the game. Mode LOAD_RESOURCE installs the language
// list and a language, downloads the question database when it is missing, loads the sprite
// sheets and the database and logs in with the stored account (or shows the login buttons);
// LOGIN shows the login buttons at once; CHANGE_LANGUAGE logs out, reloads the language's
// content and then shows the login buttons. After the login reply it fetches the day's mission
// and opens the home screen, or rejoins the unfinished game the server names.
#pragma once

#include <atomic>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "scenes/BaseScene.h"

namespace engine {
class Scene;
namespace ui {
class Button;
class ImageView;
class Text;
}  // namespace ui
}  // namespace engine

class SplashScene : public BaseScene {
public:
    static constexpr int LOAD_RESOURCE = 1;
    static constexpr int LOGIN = 2;
    static constexpr int CHANGE_LANGUAGE = 3;
    static constexpr const char* LAYOUT = "splash.csb";

    // Times and distances of the screen's animations, in seconds and design points.
    static constexpr float LOADING_FRAME_SECONDS = 0.15f;
    static constexpr int LOADING_FRAMES = 5;
    static constexpr float LOGO_EXIT_SECONDS = 0.3f;
    // With the login buttons the logo rises to the top part of the screen and shrinks a little,
    // so the login screen keeps the game's name.
    static constexpr float LOGIN_LOGO_HEIGHT_SHARE = 0.79f;
    static constexpr float LOGIN_LOGO_SCALE = 0.8f;
    static constexpr float CAPTION_WAIT = 0.5f;
    static constexpr float CAPTION_FADE = 0.5f;
    static constexpr float RULES_WAIT = 1.f;
    static constexpr float RULES_SCALE = 0.3f;
    static constexpr float BUTTONS_WAIT = 1.2f;
    static constexpr float BUTTONS_MOVE = 0.3f;
    static constexpr float LOGIN_TAP_MOVE = 0.3f;
    static constexpr float NEXT_SCREEN_SECONDS = 0.3f;
    // A login request without a reply by then (a server that took the connection and closed it,
    // or never answers) shows the network warning, whose button asks again.
    static constexpr float LOGIN_REPLY_SECONDS = 10.f;

    // A new scene named "Splash" holding a new start screen in `mode`.
    static engine::Scene* createScene(int mode);
    // The start screen of the running scene, or null when another screen runs.
    static SplashScene* running();
    // The language a first start takes instead of asking (the client's --language), or -1 to
    // ask with the language dialog.
    static void setPresetLanguage(int id);

    ~SplashScene() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;

    int getStartMode() const { return _startMode; }
    // A login is under way: an automatic one, or one the player asked for with a button.
    bool isLoggingIn() const { return _autoLogin || _loginRequested; }

    void showLanguageDialog();
    void showLoading();
    void hideLoading();
    void downloadDatabase();
    void loadResource();
    void enterLoginState();
    void initResource();
    void showErrorDialog(const std::string& text);
    void showNetworkErrorDialog(const std::string& text);

    void _receiveMsgResponse(engine::Ref* response) override;
    void _receiveNetworkConnected(engine::Ref* sender) override;
    void _receiveNetworkDisconnected(engine::Ref* sender) override;
    void _receiveSocketConnecting(engine::Ref* sender) override;
    void _receiveSocketConnectFailed(engine::Ref* sender) override;
    void _receiveSocketConnected(engine::Ref* sender) override;
    void _receiveSocketReconnected(engine::Ref* sender) override;
    void _receiveSocketDisconnected(engine::Ref* sender) override;
    void pauseToBackground() override;
    void resumeFromBackground() override;
    void _showNetworkDialog() override;

private:
    void __showLogin();
    void __requestLoginMsg();
    void __loginReplyOverdue(int request);
    void __loginFBCallback(bool ok);
    void __onPlayNowTapped();
    void __onSocialTapped();
    void __leaveLoginButtonsFor(engine::ui::Button* chosen, std::function<void()> then);
    void __chooseLanguage(int id);
    void __goHome();
    void __rejoin(const char* screen, engine::Ref* reply);
    void __changeLanguage();
    // The sprite sheets load while the language list is checked, the questions load and the
    // login goes out; what shows them (the login buttons, the next screen, a dialog) waits for
    // them. Only the launch's screen loads them: the other modes find them loaded.
    void __startAssetLoad();
    void __whenAssetsLoaded(std::function<void()> then);
    // Adds the screen's listener of one of the language installer's events, replacing any
    // earlier one, so a retry never leaves two.
    void __listenTo(const char* event, std::function<void()> handler);
    void __stopListening();

    engine::Node* _panel = nullptr;
    engine::Node* _logo = nullptr;
    engine::Node* _loadingSprite = nullptr;
    engine::ui::Text* _caption = nullptr;
    engine::Node* _leftRule = nullptr;
    engine::Node* _rightRule = nullptr;
    engine::ui::Button* _socialButton = nullptr;
    engine::ui::Button* _playNowButton = nullptr;

    int _startMode = 0;
    bool _reconnectPending = false;
    bool _autoLogin = false;
    std::mutex _loginMutex;

    bool _loginRequested = false;        // the play-now or social button started a login
    bool _loginFailed = false;           // the last login reply failed; a reconnect asks again
    std::atomic<int> _loginRequests{0};  // login requests sent by this screen
    std::atomic<int> _loginReplies{0};   // the number of requests answered when the last reply came
    bool _leaving = false;               // the next screen has been asked for
    bool _assetsStarted = false;
    bool _assetsLoaded = false;
    std::vector<std::function<void()>> _afterAssets;  // run on the main thread once they are in
    float _playNowY = 0, _socialY = 0;
    std::map<std::string, engine::EventListenerCustom*> _installerListeners;
};
