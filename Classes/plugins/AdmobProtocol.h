// The advertising interface the facade talks to. Its own operations do nothing (the two show
// operations report success), so a platform without advertising can use it as it is.
#pragma once

#include <string>

namespace plugin {

class AdmobProtocol {
public:
    virtual ~AdmobProtocol();
    virtual void initialize(const std::string& first, const std::string& second, const std::string& third);
    virtual bool showInterstitial();
    virtual bool showFullscreen();
    virtual void showBanner(bool visible);
};

}  // namespace plugin
