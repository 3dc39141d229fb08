#include "msocket/responses/CancelResponse.h"

namespace msocket {

IResponse* CancelResponse::parse(bool /*success*/, std::string /*body*/) {
    return new CancelResponse();
}

}  // namespace msocket
