// The developer information: the application's version from the host, the contact address
// (a tap opens the mail composer) and the button to the game's fan page; a host without a mail
// program or a browser is said so.
#pragma once

#include <string>

#include "base/widget/BaseDialog.h"

class DevInfoDialog : public BaseDialog {
public:
    static constexpr const char* LAYOUT = "info.csb";

    static DevInfoDialog* create();

    void _initElement() override;

private:
    void __tell(const std::string& text);
};
