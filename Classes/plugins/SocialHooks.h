// Puts the social network behind the screens' hooks: the social login of the splash screen,
// the game share of the home screen, the access token of the server login, the picture share
// of the result screens, and the player data's social logout.
#pragma once

namespace qozuser {

void installSocialHooks();

}  // namespace qozuser
