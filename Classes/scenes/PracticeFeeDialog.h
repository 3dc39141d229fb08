// Before a practice game: the fee it costs. The accept button runs the go callback (which asks
// the server to take the fee) and closes the dialog.
#pragma once

#include "base/widget/BaseDialog.h"

class PracticeFeeDialog : public BaseDialog {
public:
    static constexpr const char* LAYOUT = "practicefee.csb";
    static constexpr float COIN_GAP = 5.f;

    // Autoreleased, or null when the layout is missing.
    static PracticeFeeDialog* create();

    void setGoButtonCallback(std::function<void()> callback);
    // Writes the fee and puts the coin icon just right of it.
    void updateCoin(long fee);
    void _initElement() override;

    engine::ui::Text* getFeeText() const { return _feeText; }
    engine::ui::Button* getAcceptButton() const { return _acceptButton; }

private:
    engine::ui::Text* _feeText = nullptr;
    engine::Node* _coinIcon = nullptr;
    engine::ui::Button* _acceptButton = nullptr;
    std::function<void()> _goCallback;
};
