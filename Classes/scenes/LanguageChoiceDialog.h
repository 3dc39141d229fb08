// The first start's language question, until the full language dialog exists: a list of the
// offered languages, one button each ("lang_ID"); a tap reports the language and closes the
// dialog. It has no close button: the game needs an answer.
#pragma once

#include <functional>

#include "base/widget/BaseDialog.h"

namespace engine::ui {
class ListView;
}

class LanguageChoiceDialog : public BaseDialog {
public:
    static constexpr const char* LAYOUT = "languagechoice.csb";
    static constexpr float ROW_WIDTH = 300;
    static constexpr float ROW_HEIGHT = 72;

    // Autoreleased; the list comes from LanguagePack.
    static LanguageChoiceDialog* create(std::function<void(int languageId)> onChoice);

    void _initElement() override;

private:
    void __fillList();

    engine::ui::ListView* _list = nullptr;
    std::function<void(int)> _onChoice;
};
