// The offered languages as a scrolling list, one row per language with its name and flag. The
// start screen shows it for the first choice (every row can be chosen and only a choice closes
// it); the settings show it to change the language (the current one is blue and cannot be
// chosen, and a tap beside the panel closes it). A choice reaches the item-click listener and
// the dialog then removes itself at the engine's next pass.
#pragma once

#include <functional>

#include "engine/scene/Layer.h"
#include "engine/ui/ListView.h"

namespace engine::ui {
class Button;
class Text;
class Widget;
}  // namespace engine::ui

class LanguageDialog : public engine::Layer {
public:
    static constexpr const char* LAYOUT = "language.csb";
    static constexpr const char* ITEM_LAYOUT = "languageitem.csb";
    using ItemClickListener = std::function<void(engine::Ref* sender, engine::ui::ListView::EventType type)>;

    static constexpr float BACKGROUND_FADE_IN = 0.2f;
    static constexpr float PANEL_SCALE_IN = 0.5f;
    static constexpr float PANEL_FADE_IN = 0.3f;
    static constexpr float HIDE_FADE = 0.2f;
    static constexpr float MAX_HEIGHT_SHARE = 0.8f;
    static constexpr float PANEL_EXTRA_HEIGHT = 80.f;
    // The list fills the panel but for the ribbon above it and a margin below.
    static constexpr float LIST_TOP_SPACE = 44.f;
    static constexpr float LIST_BOTTOM_SPACE = 16.f;
    static constexpr float CLOSE_INSET = 14.f;

    static LanguageDialog* create();
    bool init() override;

    virtual void show(engine::Node* parent);
    virtual void _initElement();
    virtual void _hide(bool animated);
    void dismiss(bool animated) { _hide(animated); }

    void addItemClickListener(ItemClickListener listener) { _itemClickListener = std::move(listener); }
    // Colours that row blue and makes it unselectable; out-of-range indices change nothing.
    void setDisableItemIndex(int index);
    void setHiddenCallback(std::function<void()> callback) { _hiddenCallback = std::move(callback); }
    // Closable: a tap beside the panel or on its close button closes the list.
    void setClosable(bool closable);

    engine::ui::ListView* getList() const { return _list; }
    engine::Node* getPanel() const { return _panel; }
    int getDisabledIndex() const { return _disabledIndex; }

private:
    void __onListEvent(engine::Ref* sender, engine::ui::ListView::EventType type);

    engine::ui::Widget* _background = nullptr;
    engine::Node* _panel = nullptr;
    engine::ui::Text* _title = nullptr;
    engine::ui::ListView* _list = nullptr;
    engine::ui::Button* _closeButton = nullptr;
    std::function<void()> _hiddenCallback;
    bool _closable = false;
    ItemClickListener _itemClickListener;
    int _disabledIndex = -1;
};
