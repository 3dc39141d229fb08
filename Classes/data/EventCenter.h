// Named application events (login, logout) over the engine's custom-event channel: each is
// posted as "event_user_custom" with the name as user data (a const char*, valid during the
// dispatch, as for every text payload), so that one listener hears them all.
#pragma once

#include <string>

#include "GlobalNames.h"

class EventCenter {
public:
    static constexpr const char* EVENT_USER = global::EVENT_USER_CUSTOM;
    static constexpr const char* EVENT_LOGIN = global::USER_LOGIN;
    static constexpr const char* EVENT_LOGOUT = global::USER_LOGOUT;

    static EventCenter* shared();

    void dispatchEvent(const std::string& name);

private:
    EventCenter() = default;
};
