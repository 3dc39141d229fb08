/*
 * Runs the coin shop as a sequence of store callbacks guarded by two members. _order holds the
 * open order from the moment the store returns it until payment is answered or the player cancels,
 * and _waitingGrant covers the time from payment to the server's reply; while either is set, no
 * other pack can be chosen. Each request to the purchase component captures a hold, so the screen
 * outlives a late answer. A single busy dialog is swapped from step to step, and the server's
 * reply arrives separately through _receiveMsgResponse.
 */
#include "scenes/ChargingScene.h"

#include "scenes/ScreenHooks.h"

#include <cstdio>

#include "GlobalNames.h"
#include "base/widget/InfoDialog.h"
#include "base/widget/LoadingDialog.h"
#include "base/widget/TextFormat.h"
#include "base/widget/TintButton.h"
#include "data/LocalizedString.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "msocket/responses/IAPChargeResponse.h"
#include "plugins/GAHelper.h"
#include "scenes/ScreenRouter.h"

using namespace engine;

namespace {

// Pairs the exact message text of the server with the key of a localized text. Two messages may
// share a key, as the unreadable and the not genuine receipt do.
struct Refusal {
    const char* message;
    const char* key;
};

// The server's refusals of a purchase and the texts that explain them.
const Refusal REFUSALS[] = {
    {"receipt already used", "SHOP_REFUSED_USED"},
    {"receipt not genuine", "SHOP_REFUSED_NOT_GENUINE"},
    {"receipt of another player", "SHOP_REFUSED_OTHER_PLAYER"},
    {"receipt not readable", "SHOP_REFUSED_NOT_GENUINE"},
    {"purchase not verified", "SHOP_REFUSED_NOT_VERIFIED"},
};

}  // namespace

std::string ChargingScene::priceText(long cents, const std::string& currency) {
    char amount[32];
    // The two-digit padding keeps small remainders right: 499 gives 4 and 99, so "4.99", while 405
    // gives "4.05" and not "4.5". An empty currency is treated as USD below.
    std::snprintf(amount, sizeof amount, "%ld.%02ld", cents / 100, cents % 100);
    if (currency == "USD" || currency.empty())
        return std::string("$") + amount;
    return std::string(amount) + " " + currency;
}

std::string ChargingScene::grantedText(long coins) {
    // The amount in the game's coin format, where the text has its number.
    std::string text = LocalizedString("SHOP_GRANTED");
    // The translated text is searched, not used as a format string, because the amount goes in as
    // text already grouped, such as "30.000". A translation without the placeholder is shown
    // unchanged.
    const size_t at = text.find("%ld");
    return at == std::string::npos ? text : text.replace(at, 3, textformat::coins(coins));
}

// The match is exact, so a message worded differently from the table falls through to the general
// "not verified" text.
std::string ChargingScene::refusalText(const std::string& message) {
    for (const Refusal& refusal : REFUSALS)
        if (message == refusal.message)
            return LocalizedString(refusal.key);
    return LocalizedString("SHOP_REFUSED_NOT_VERIFIED");
}

// The layer is deleted directly when init fails because it has not been handed to autorelease yet;
// the caller then gets null.
Scene* ChargingScene::createScene() {
    auto* layer = new ChargingScene();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return BaseScene::wrapInScene(layer, screens::CHARGING);
}

ChargingScene::~ChargingScene() {
    if (_busy)
        _busy->release();
}

// A missing layout still counts as success: the screen opens without widgets, their pointers stay
// null, and the other methods check them before use. Only a failure of the base class makes init
// fail.
bool ChargingScene::init() {
    if (!BaseScene::init())
        return false;
    Node* root = ui::LayoutLoader::createNode(LAYOUT);
    if (root == nullptr) {
        log("ChargingScene: layout %s missing", LAYOUT);
        return true;
    }
    root->setContentSize(Director::shared().getVisibleSize());
    ui::Helper::doLayout(root);
    addChild(root);
    _backButton = ui::Helper::find<ui::Button>(root, "backbtn");
    _coinText = ui::Helper::find<ui::Text>(root, "cointxt");
    _statusText = ui::Helper::find<ui::Text>(root, "statustxt");
    _sheet = ui::Helper::find<ui::Widget>(root, "storesheet");
    _sheetText = ui::Helper::find<ui::Text>(root, "sheettxt");
    _buyButton = ui::Helper::find<ui::Button>(root, "buybtn");
    _cancelButton = ui::Helper::find<ui::Button>(root, "cancelbtn");
    if (auto* title = ui::Helper::find<ui::Text>(root, "headertitletxt"))
        title->setString(LocalizedString("SHOP_TITLE"));
    if (auto* sheetTitle = ui::Helper::find<ui::Text>(root, "sheettitletxt"))
        sheetTitle->setString(LocalizedString("SHOP_SHEET_TITLE"));

    // Slots stay hidden until __showPacks has an offer for them. The index is captured by value,
    // so each button keeps its own number after the loop ends.
    for (int i = 0; i < PACK_SLOTS; ++i) {
        auto* slot = ui::Helper::find<ui::Widget>(root, "pack_" + std::to_string(i));
        _packSlots[i] = slot;
        if (slot == nullptr)
            continue;
        slot->setVisible(false);
        if (auto* button = dynamic_cast<ui::Button*>(slot)) {
            TintButton::initExtra(button);
            button->addClickEventListener([this, i](Ref*) { __choosePack(static_cast<size_t>(i)); });
        }
    }
    for (ui::Button* button : {_backButton, _buyButton, _cancelButton})
        if (button)
            TintButton::initExtra(button);
    if (_backButton) {
        _backButton->setTitleText(LocalizedString("COMMON_BUTTON_BACK_UPPER"));
        _backButton->addClickEventListener([](Ref*) {
            SoundHelper::shared()->play(global::SOUND_CLICK);
            ScreenRouter::shared().go(screens::HOME, ScreenTransition::SLIDE_FROM_LEFT, BACK_SLIDE);
        });
        backKeyPresses(_backButton);
    }
    if (_buyButton) {
        _buyButton->setTitleText(LocalizedString("SHOP_BUTTON_BUY"));
        _buyButton->addClickEventListener([this](Ref*) { __buy(); });
    }
    if (_cancelButton) {
        _cancelButton->setTitleText(LocalizedString("SHOP_BUTTON_CANCEL"));
        _cancelButton->addClickEventListener([this](Ref*) { __cancel(); });
    }
    if (_statusText)
        _statusText->setString(LocalizedString("SHOP_LOADING"));
    __showSheet(false);
    __updateCoins();
    // The balance follows the player data, which the server's refresh after a grant updates.
    schedule([this](float) { __updateCoins(); }, 0.f, "charging.coins");
    return true;
}

// Loading waits until the transition has ended. The emptiness check avoids a second request once
// packs are there, yet lets a new entry try again after a failed load.
void ChargingScene::onEnterTransitionDidFinish() {
    BaseScene::onEnterTransitionDidFinish();
    if (_packs.empty())
        __loadPacks();
}

// The captured hold keeps the screen and its widgets alive until the store answers. An empty list
// is reported like a failure, since there is nothing to sell.
void ChargingScene::__loadPacks() {
    auto keep = hold();
    plugin::PurchasePlugin::shared()->loadPacks([this, keep](bool ok, const std::vector<plugin::CoinPackOffer>& packs) {
        if (!ok || packs.empty()) {
            if (_statusText) {
                _statusText->setString(LocalizedString("SHOP_STORE_UNREACHABLE"));
                _statusText->setVisible(true);
            }
            return;
        }
        _packs = packs;
        __showPacks();
    });
}

// Offer i goes to slot i. With three packs, slots 0 to 2 are filled and slot 3 is hidden; offers
// beyond PACK_SLOTS are not shown.
void ChargingScene::__showPacks() {
    if (_statusText)
        _statusText->setVisible(false);
    for (int i = 0; i < PACK_SLOTS; ++i) {
        ui::Widget* slot = _packSlots[i];
        if (slot == nullptr)
            continue;
        const bool shown = static_cast<size_t>(i) < _packs.size();
        slot->setVisible(shown);
        if (!shown)
            continue;
        const plugin::CoinPackOffer& pack = _packs[static_cast<size_t>(i)];
        if (auto* coins = ui::Helper::find<ui::Text>(slot, "coinstxt"))
            coins->setString(textformat::coins(pack.coins));
        if (auto* price = ui::Helper::find<ui::Text>(slot, "pricetxt"))
            price->setString(priceText(pack.priceCents, pack.currency));
    }
}

// Ignores a tap on a slot without an offer, during an open order or while a grant is awaited. The
// pack is copied into the callback, so the sheet describes what was tapped. The sheet opens only
// after the order is stored, because __buy and __cancel do nothing without one.
void ChargingScene::__choosePack(size_t index) {
    if (index >= _packs.size() || !_order.empty() || _waitingGrant)
        return;
    SoundHelper::shared()->play(global::SOUND_CLICK);
    _chosen = index;
    const plugin::CoinPackOffer pack = _packs[index];
    __showBusy(LocalizedString("SHOP_CONNECTING_STORE"));
    auto keep = hold();
    plugin::PurchasePlugin::shared()->beginPurchase(
        pack.id, qozuser::UserData::shared()->me->id, [this, keep, pack](bool ok, const std::string& order) {
            __hideBusy();
            if (!ok)
                return __showInfo(LocalizedString("SHOP_STORE_UNREACHABLE"));
            _order = order;
            if (_sheetText)
                _sheetText->setString(textformat::coins(pack.coins) + " " + LocalizedString("SHOP_COINS_UNIT") + "\n" +
                                      priceText(pack.priceCents, pack.currency));
            __showSheet(true);
        });
}

// _order stays set until the store answers. Closing the sheet makes the pack buttons touchable
// again, so the order is what keeps __choosePack from starting another purchase, and changing
// _chosen, during payment.
void ChargingScene::__buy() {
    if (_order.empty())
        return;
    SoundHelper::shared()->play(global::SOUND_CLICK);
    const std::string order = _order;
    const plugin::CoinPackOffer pack = _packs[_chosen];
    __showSheet(false);
    __showBusy(LocalizedString("SHOP_PAYING"));
    auto keep = hold();
    plugin::PurchasePlugin::shared()->confirmPurchase(order, [this, keep, pack](bool ok) {
        // Cleared on success and on failure alike; after a failure the player can pick a pack
        // again.
        _order.clear();
        if (!ok) {
            __hideBusy();
            return __showInfo(LocalizedString("SHOP_STORE_UNREACHABLE"));
        }
        // The purchase's action is the package and the amount ("%d_%d").
        char action[64];
        // Buying the pack at index 1 with 30000 coins logs the action "1_30000".
        std::snprintf(action, sizeof action, GAHelper::EVENT_ACTION_IAP, static_cast<int>(_chosen),
                      static_cast<int>(pack.coins));
        screenhooks::current().logEvent(GAHelper::EVENT_CATEGORY_IAP, action, GAHelper::EVENT_NAME_IAP,
                                        static_cast<int>(pack.coins));
        // The store has the money; the server's reply ends the wait. Without one the receipt
        // stays with the purchase component, which sends it again at the next login.
        _waitingGrant = true;
        // Replaces the paying dialog with one that gives up by itself. Its callback unlocks the
        // packs and announces a later grant; a reply that comes after that is still shown by
        // _receiveMsgResponse.
        __showBusy(LocalizedString("DIALOG_GEAR_PROCCESSING_TITLE"), [this] {
            _waitingGrant = false;
            __showInfo(LocalizedString("SHOP_GRANT_LATER"));
        });
    });
}

// The order is copied before it is cleared, because the store needs it for the cancellation.
// Clearing it at once lets the player choose again without waiting, and the message is the same
// whatever the store answers.
void ChargingScene::__cancel() {
    if (_order.empty())
        return;
    SoundHelper::shared()->play(global::SOUND_CLICK);
    const std::string order = _order;
    _order.clear();
    __showSheet(false);
    auto keep = hold();
    plugin::PurchasePlugin::shared()->cancelPurchase(
        order, [this, keep](bool) { __showInfo(LocalizedString("SHOP_PURCHASE_CANCELLED")); });
}

// While the sheet is up, the packs and the back button take no touches, which leaves buying or
// cancelling. The cast skips null slots and slots that are not buttons.
void ChargingScene::__showSheet(bool shown) {
    if (_sheet)
        _sheet->setVisible(shown);
    for (ui::Widget* slot : _packSlots)
        if (auto* button = dynamic_cast<ui::Button*>(slot))
            button->setTouchEnabled(!shown);
    if (_backButton)
        _backButton->setTouchEnabled(!shown);
}

void ChargingScene::__showBusy(const std::string& text, std::function<void()> noResponse) {
    __hideBusy();
    _busy = LoadingDialog::create();
    if (_busy == nullptr)
        return;
    _busy->retain();
    _busy->setTitleText(text);
    // Without a callback the dialog stays until __hideBusy. The test has to come before the move
    // below, which leaves noResponse in an unspecified state.
    _busy->enableAutoHidden(noResponse != nullptr);
    if (noResponse)
        _busy->setNoResponseCallback(std::move(noResponse));
    _busy->show(getDialogLayer(), false);
}

void ChargingScene::__hideBusy() {
    if (_busy == nullptr)
        return;
    // The member is cleared first, so a nested call during hide finds nothing to do. A dialog that
    // has already left its parent is only released.
    LoadingDialog* busy = _busy;
    _busy = nullptr;
    if (busy->getParent())
        busy->hide(false);
    busy->release();
}

void ChargingScene::__showInfo(const std::string& text) {
    InfoDialog* dialog = InfoDialog::create(false);
    if (dialog == nullptr)
        return;
    dialog->setContent(text);
    dialog->show(getDialogLayer());
}

// _shownCoins starts at -1, so a balance of 0 is written too; afterwards the text changes only
// when the balance does.
void ChargingScene::__updateCoins() {
    const long coins = qozuser::UserData::shared()->me->coin;
    if (_coinText == nullptr || coins == _shownCoins)
        return;
    _shownCoins = coins;
    _coinText->setString(textformat::coins(coins));
}

void ChargingScene::_receiveMsgResponse(Ref* object) {
    // The base call keeps the session-invalid handling. The reply's fields are then copied, so the
    // posted work does not need the response object.
    BaseScene::_receiveMsgResponse(object);
    if (auto* charge = dynamic_cast<msocket::IAPChargeResponse*>(object)) {
        const bool success = charge->success;
        const long coins = charge->grantedCoin;
        const std::string message = charge->message;
        // Runs for any charge reply, whether or not this screen is waiting, so a receipt sent
        // again at login is also announced if the shop is open.
        postToMainThread([this, success, coins, message] {
            _waitingGrant = false;
            __hideBusy();
            if (success)
                __showInfo(grantedText(coins));
            else
                __showInfo(refusalText(message));
        });
    }
}
