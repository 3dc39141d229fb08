// The developer information: the application's version from the host, the contact address
// (a tap opens the mail composer) and the button to the game's fan page.
#pragma once

#include "base/widget/BaseDialog.h"

class DevInfoDialog : public BaseDialog {
public:
    static constexpr const char* LAYOUT = "info.csb";

    static DevInfoDialog* create();

    void _initElement() override;
};
