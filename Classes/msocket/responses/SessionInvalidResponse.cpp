#include "msocket/responses/SessionInvalidResponse.h"

namespace msocket {

IResponse* SessionInvalidResponse::parse(bool /*success*/, std::string /*body*/) {
    return new SessionInvalidResponse();
}

}  // namespace msocket
