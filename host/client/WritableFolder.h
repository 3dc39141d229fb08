// The folders the client writes into (the data folder, the screenshot folder) are made when
// missing and tried with a small write before the game starts, so that a read-only or wrong
// path stops the start with a message instead of failing later in the middle of the game.
#pragma once

#include <string>

namespace client {

// `role` names the folder in the message ("data", "screenshot").
bool prepareWritableFolder(const std::string& dir, const std::string& role, std::string& error);

}  // namespace client
