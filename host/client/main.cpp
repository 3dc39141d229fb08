// quorvanta: the game client. See `quorvanta --help`.
#include <string>
#include <vector>

#include "ClientMain.h"

int main(int argc, char** argv) {
    return client::runClient(std::vector<std::string>(argv + 1, argv + argc));
}
