// Claims a reward or pays a fee: kinds 1 to 5 carry a number, kind 6 (friends just invited)
// carries the invited friends' names, comma-joined and Base64-encoded.
#pragma once

#include <string>
#include <vector>

#include "msocket/IRequest.h"

namespace msocket {

class FreeChargeRequest : public IRequest {
public:
    static constexpr int CODE = 200001;
    static constexpr int KIND_TIME = 1;
    static constexpr int KIND_LIKE = 2;
    static constexpr int KIND_SHARE = 3;
    static constexpr int KIND_VIDEO = 4;
    static constexpr int KIND_PRACTICE_FEE = 5;
    static constexpr int KIND_INVITE = 6;

    static FreeChargeRequest* create(int kind, long value);
    static FreeChargeRequest* createInvitableType(const std::vector<std::string>& friendNames);
    std::string pack() override;

    int kind = 0;
    long value = 0;
    std::vector<std::string> friendNames;

private:
    FreeChargeRequest() = default;
};

}  // namespace msocket
