// Asks for the offline mission of the day.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class GetMissionRequest : public IRequest {
public:
    static constexpr int CODE = 300001;

    static GetMissionRequest* create();
    std::string pack() override;

private:
    GetMissionRequest() = default;
};

}  // namespace msocket
