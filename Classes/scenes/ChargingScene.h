// The coin shop: the store's coin packs with their prices and the player's balance. Tapping a
// pack opens the store's payment sheet (an order for this player); paying hands the receipt to
// the server through the purchase component, and the server's reply (IAPChargeResponse) shows
// the coins granted or why none were; the balance follows the server's refresh. Cancelling the
// sheet cancels the order and charges nothing. A back button returns home.
#pragma once

#include <string>
#include <vector>

#include "plugins/PurchasePlugin.h"
#include "scenes/BaseScene.h"

class LoadingDialog;

namespace engine::ui {
class Button;
class Text;
class Widget;
}  // namespace engine::ui

class ChargingScene : public BaseScene {
public:
    static constexpr char LAYOUT[] = "charging.csb";
    static constexpr int PACK_SLOTS = 4;
    static constexpr float BACK_SLIDE = 0.3f;

    static engine::Scene* createScene();
    ~ChargingScene() override;

    void onEnterTransitionDidFinish() override;
    void _receiveMsgResponse(engine::Ref* response) override;

    // "$4.99" for 499 cents in USD; other currencies as "4.99 EUR".
    static std::string priceText(long cents, const std::string& currency);
    // The thanks for a grant, with the amount in the coin format ("30.000").
    static std::string grantedText(long coins);
    // The text shown for a refusal of the server (its reply's message).
    static std::string refusalText(const std::string& message);

    const std::vector<plugin::CoinPackOffer>& packs() const { return _packs; }
    const std::string& openOrder() const { return _order; }

private:
    bool init() override;
    void __loadPacks();
    void __showPacks();
    void __choosePack(size_t index);
    void __buy();
    void __cancel();
    void __showSheet(bool shown);
    void __showBusy(const std::string& text, std::function<void()> noResponse = nullptr);
    void __hideBusy();
    void __showInfo(const std::string& text);
    void __updateCoins();

    engine::ui::Button* _backButton = nullptr;
    engine::ui::Text* _coinText = nullptr;
    engine::ui::Text* _statusText = nullptr;
    engine::ui::Widget* _packSlots[PACK_SLOTS] = {};
    engine::ui::Widget* _sheet = nullptr;
    engine::ui::Text* _sheetText = nullptr;
    engine::ui::Button* _buyButton = nullptr;
    engine::ui::Button* _cancelButton = nullptr;
    LoadingDialog* _busy = nullptr;
    std::vector<plugin::CoinPackOffer> _packs;
    size_t _chosen = 0;
    std::string _order;  // the open order of the sheet
    bool _waitingGrant = false;
    long _shownCoins = -1;
};
