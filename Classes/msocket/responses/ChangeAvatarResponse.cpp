#include "msocket/responses/ChangeAvatarResponse.h"

namespace msocket {

IResponse* ChangeAvatarResponse::parse(bool /*success*/, std::string /*body*/) {
    return new ChangeAvatarResponse();
}

}  // namespace msocket
