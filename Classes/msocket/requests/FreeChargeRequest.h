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
    // The names as several kind-6 claims, in order, each holding at most `maxNameBytes` of
    // names (a single longer name goes alone), so that every claim stays well inside one frame.
    static std::vector<FreeChargeRequest*> createInvitableTypes(const std::vector<std::string>& friendNames,
                                                                size_t maxNameBytes = INVITE_NAME_BYTES);
    // 16 KB of names: about 22 KB once Base64-encoded, a third of a frame.
    static constexpr size_t INVITE_NAME_BYTES = 16 * 1024;
    std::string pack() override;

    int kind = 0;
    long value = 0;
    std::vector<std::string> friendNames;

private:
    FreeChargeRequest() = default;
};

}  // namespace msocket
