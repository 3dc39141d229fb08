// Named application events (login, logout) over the engine's custom-event channel: each is
// posted as "event_user_custom" with the name as user data (a std::string*, valid during the
// dispatch), so that one listener hears them all.
#pragma once

#include <string>

class EventCenter {
public:
    static constexpr char EVENT_USER[] = "event_user_custom";
    static constexpr char EVENT_LOGIN[] = "event_login";
    static constexpr char EVENT_LOGOUT[] = "event_logout";

    static EventCenter* shared();

    void dispatchEvent(const std::string& name);

private:
    EventCenter() = default;
};
