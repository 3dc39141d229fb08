#include "scenes/SettingDialog.h"

#include <functional>

#include "GlobalNames.h"
#include "base/MainThreadHold.h"
#include "base/widget/BusyDialog.h"
#include "base/widget/InfoDialog.h"
#include "base/widget/TintButton.h"
#include "data/LanguageInfo.h"
#include "data/LanguagePack.h"
#include "data/LocalizedString.h"
#include "data/SoundHelper.h"
#include "data/UserData.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/EventCustom.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListenerCustom.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "scenes/LanguageDialog.h"
#include "scenes/ScreenRouter.h"

using namespace engine;
using qozuser::UserData;

SettingDialog* SettingDialog::create() {
    return initialized(new SettingDialog());
}

void SettingDialog::_initElement() {
    Node* background = takeBackground(LAYOUT, "Panel_1", PanelAt::CHILD);
    if (background == nullptr)
        return;
    if (_panel == nullptr)
        return;

    UserDefault& store = UserDefault::shared();
    _music = ui::Helper::find<ui::Button>(_panel, "Button_2");
    _sound = ui::Helper::find<ui::Button>(_panel, "Button_3");
    _vibration = ui::Helper::find<ui::Button>(_panel, "Button_4");
    _language = ui::Helper::find<ui::Button>(_panel, "langbtn");
    __showSwitch(_music, store.getBoolForKey(global::PREF_MUSIC_ENABLE.key, global::PREF_MUSIC_ENABLE.defaultValue));
    __showSwitch(_sound, store.getBoolForKey(global::PREF_SFX_ENABLE.key, global::PREF_SFX_ENABLE.defaultValue));
    __showSwitch(_vibration,
                 store.getBoolForKey(global::PREF_VIBRATE_ENABLE.key, global::PREF_VIBRATE_ENABLE.defaultValue));
    if (_language != nullptr) {
        if (LanguageInfo* current = LanguagePack::shared()->getLanguageInfo(UserData::shared()->langId))
            _language->setTitleText(current->name);
        TintButton::initExtra(_language);
    }

    // No click sound: the home screen played one when it opened this window.
    if (_music != nullptr)
        _music->addClickEventListener(
            [this](Ref*) { __showSwitch(_music, SoundHelper::shared()->updateMusicState(global::MUSIC_HOME)); });
    if (_sound != nullptr)
        _sound->addClickEventListener(
            [this](Ref*) { __showSwitch(_sound, SoundHelper::shared()->updateEffectState()); });
    if (_vibration != nullptr)
        _vibration->addClickEventListener([this](Ref*) { __toggleVibration(); });
    if (_language != nullptr)
        _language->addClickEventListener([this](Ref*) { __openLanguages(); });

    const struct {
        const char* node;
        const char* key;
    } labels[] = {{"titletxt", "SETTING_LABEL_TITLE_DIALOG"},
                  {"Text_2", "SETTING_LABEL_MUSIC"},
                  {"Text_3", "SETTING_LABEL_SOUND"},
                  {"Text_4", "SETTING_LABEL_VIBRATE"},
                  {"Text_5", "SETTING_LABEL_LANGUAGE"}};
    for (const auto& label : labels)
        if (auto* text = ui::Helper::find<ui::Text>(background, label.node))
            text->setString(LocalizedString(label.key));
}

void SettingDialog::__showSwitch(ui::Button* button, bool on) {
    if (button == nullptr)
        return;
    // The size is taken before the texture changes and put back after, so a switch keeps its
    // layout size whatever the size of the new image.
    const Size size = button->getContentSize();
    button->loadTextureNormal(on ? SWITCH_ON : SWITCH_OFF, ui::TextureResType::PLIST);
    button->setContentSize(size);
}

void SettingDialog::__toggleVibration() {
    UserDefault& store = UserDefault::shared();
    // The new state is the opposite of the stored one: a stored true gives false here, which is
    // written, shown as SWITCH_OFF and not followed by a vibration.
    const bool on = !store.getBoolForKey(global::PREF_VIBRATE_ENABLE.key, global::PREF_VIBRATE_ENABLE.defaultValue);
    store.setBoolForKey(global::PREF_VIBRATE_ENABLE.key, on);
    // Kept at once, like the music and sound switches, so that it survives the application
    // being ended without a clean exit.
    store.flush();
    __showSwitch(_vibration, on);
    SoundHelper::shared()->update();
    if (on)
        SoundHelper::shared()->vibrateSmall();
}

void SettingDialog::__openLanguages() {
    if (_panel == nullptr)
        return;
    // Dimmed by a grey tint over its whole tree, not faded: the window stays solid under the
    // language list instead of letting the home screen show through.
    std::function<void(Node*)> cascade = [&cascade](Node* node) {
        node->setCascadeColorEnabled(true);
        for (Node* child : node->getChildren())
            cascade(child);
    };
    cascade(_panel);
    _panel->stopAllActions();
    _panel->runAction(TintTo::create(DIM_SECONDS, Color3B(DIMMED_SHADE, DIMMED_SHADE, DIMMED_SHADE)));
    LanguageDialog* languages = LanguageDialog::create();
    if (languages == nullptr)
        return;
    languages->setClosable(true);
    Node* panel = _panel;
    languages->setHiddenCallback([panel] {
        panel->stopAllActions();
        panel->runAction(TintTo::create(DIM_SECONDS, Color3B(255, 255, 255)));
    });
    languages->addItemClickListener([this](Ref* sender, ui::ListView::EventType type) {
        if (type != ui::ListView::EventType::ON_SELECTED_ITEM_END)
            return;
        auto* list = dynamic_cast<ui::ListView*>(sender);
        const auto& offered = LanguagePack::shared()->languages;
        if (list == nullptr)
            return;
        const long index = list->getCurSelectedIndex();
        if (index < 0 || index >= static_cast<long>(offered.size()))
            return;
        const int id = offered[index]->id;
        if (id != UserData::shared()->langId)
            __changeLanguage(id);
    });
    languages->setDisableItemIndex(LanguagePack::shared()->getIndexFromLangId(UserData::shared()->langId));
    languages->show(getParent());
}

void SettingDialog::__changeLanguage(int id) {
    if (LanguagePack::shared()->checkDatabaseInstalled(id)) {
        __restartIn(id);
        return;
    }
    // Installed first, so that a download that fails leaves the player in the language they had.
    if (_installing)
        return;
    // Set until the finishing step runs, so a second choice made during an install is ignored and
    // cannot add another pair of listeners.
    _installing = true;
    EventDispatcher* events = Director::shared().getEventDispatcher();
    // The window stays alive while its listeners wait; removing them lets it go.
    auto finish = [this, id, held = holdOnMainThread(this)](bool ok) {
        // If both events come before the next pass, two finishing steps are queued; the first
        // clears _installing and the second returns here.
        if (!_installing)
            return;
        __stopInstallListeners();
        BusyDialog::hide();
        _installing = false;
        if (ok) {
            __restartIn(id);
        } else if (getParent() != nullptr) {
            if (InfoDialog* failed = InfoDialog::create(false)) {
                failed->setContent(LocalizedString("DIALOG_DOWNLOAD_DB_ERROR"));
                failed->show(getParent());
            }
        }
    };
    // Finished at the next pass, outside the dispatch of the listener being removed.
    auto later = [finish](bool ok) {
        Director::shared().getScheduler()->performFunctionInMainThread([finish, ok] { finish(ok); });
    };
    // Both listeners are in place before downloadDatabase() is called, so an outcome reported
    // during that call is heard as well.
    _installDone = events->addCustomEventListener(LanguagePack::EVENT_DATABASE_DOWNLOAD_SUCCEED,
                                                  [later](EventCustom*) { later(true); });
    _installFailed = events->addCustomEventListener(LanguagePack::EVENT_DATABASE_DOWNLOAD_ERROR,
                                                    [later](EventCustom*) { later(false); });
    BusyDialog::show(LocalizedString("DIALOG_GEAR_PROCCESSING_TITLE"));
    LanguagePack::shared()->downloadDatabase(id);
}

void SettingDialog::__stopInstallListeners() {
    EventDispatcher* events = Director::shared().getEventDispatcher();
    for (EventListenerCustom** listener : {&_installDone, &_installFailed}) {
        if (*listener != nullptr)
            events->removeEventListener(*listener);
        *listener = nullptr;
    }
}

void SettingDialog::__restartIn(int id) {
    // Saved before the screen changes, because the start screen's language-change mode reads the
    // language from UserData.
    UserData::shared()->savePreferLangId(id);
    ScreenRouter::shared().go(screens::SPLASH_CHANGE_LANGUAGE, ScreenTransition::FADE, LANGUAGE_FADE_SECONDS);
}
