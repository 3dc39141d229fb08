/*
 * Builds one friend entry and hands it over autoreleased, so a caller that wants to keep it has to
 * retain it.
 */
#include "plugins/FacebookUserData.h"

namespace qozuser {

FacebookUserData* FacebookUserData::create(const std::string& inviteId, const std::string& name,
                                           const std::string& pictureUrl) {
    auto* data = new FacebookUserData();
    data->inviteId = inviteId;
    data->name = name;
    data->pictureUrl = pictureUrl;
    data->autorelease();
    return data;
}

}  // namespace qozuser
