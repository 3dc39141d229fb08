// Reading the social network's JSON replies. Pure, so that odd replies can be tested and fuzzed
// without a service.
#pragma once

#include <cstddef>
#include <string>

#include "server/social/SocialGraph.h"

namespace server {

// The most the server reads of one reply: a friends' invitation list of a few thousand entries.
constexpr size_t SOCIAL_REPLY_MAX_BYTES = 4u << 20;

// {"id":"...","name":"..."}; an error object or a reply without an id is not ok.
SocialIdentity parseIdentity(int httpStatus, const std::string& body);
// {"data":[{"id":"...","to":{"id":"...","name":"..."}}, ...]}.
SocialInvitations parseInvitations(int httpStatus, const std::string& body);

}  // namespace server
