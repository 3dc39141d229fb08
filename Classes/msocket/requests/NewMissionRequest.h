// Starts the offered mission.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class NewMissionRequest : public IRequest {
public:
    static constexpr int CODE = 300002;

    static NewMissionRequest* create(int missionId);
    std::string pack() override;

    int missionId = 0;

private:
    // Private, so that outside code goes through create(), which sets msgId before pack() reads
    // it.
    NewMissionRequest() = default;
};

}  // namespace msocket
