// The analytics component: sessions, screens and events, handed to the host's analytics and
// dispatched at once. Screen names and event labels carry the device prefix "Android_".
// Main thread only.
#pragma once

#include <string>

class GAHelper {
public:
    static constexpr char SCREEN_HOME[] = "Home";
    static constexpr char SCREEN_PRACTIVE[] = "Practive";
    static constexpr char SCREEN_CHALLENGE[] = "Challenge";
    static constexpr char EVENT_NAME_CHALLENGE_FINISH[] = "cha_finish";
    static constexpr char EVENT_CATEGORY_CHALLENGE[] = "cha_finish";
    static constexpr char EVENT_NAME_PRACTIVE_FINISH[] = "pra_finish";
    static constexpr char EVENT_CATEGORY_PRACTIVE[] = "pra_finish";
    static constexpr char EVENT_NAME_IAP[] = "iap";
    static constexpr char EVENT_CATEGORY_IAP[] = "iap";
    static constexpr char EVENT_ACTION_CHALLENGE_WIN[] = "win";
    static constexpr char EVENT_ACTION_CHALLENGE_LOSE[] = "lose";
    static constexpr char EVENT_ACTION_ANSWER[] = "";
    // A finished mission, kept apart from a finished practice game.
    static constexpr char EVENT_CATEGORY_MISSION[] = "mis_finish";
    // printf format of the purchase action (package and amount).
    static constexpr char EVENT_ACTION_IAP[] = "%d_%d";
    // Hits left queued are sent at this period (seconds).
    static constexpr int DISPATCH_PERIOD = 120;

    static GAHelper* shared();

    // At launch.
    void initialize();
    // When the application comes back to the foreground and goes to the background.
    void startSession();
    void stopSession();
    void logScreen(const std::string& name);
    void logEvent(const std::string& category, const std::string& action, const std::string& label, int value);

private:
    GAHelper() = default;
};
