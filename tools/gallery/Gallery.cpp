// Lays out every widget kind (buttons in their three states, texts in English and Vietnamese,
// bitmap-font text, pictures, loading bar, list view, page view, text fields, panels, a clipped
// avatar, a particle effect) on one 480 × 800 screen and saves it as a PNG, so that the look can
// be checked by eye without a display.
//     quorvanta-gallery OUT.png [CONTENT_DIR] [--frame WIDTHxHEIGHT]
// --frame draws at another frame size with the fixed-height design, e.g. 338x600 for the
// desktop window.
#include <cstdio>
#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/image/SpriteFrameCache.h"
#include "engine/image/TextureCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"

using namespace engine;

namespace {

const char* FONT = "DejaVuSans.ttf";
const char* BOLD = "DejaVuSans-Bold.ttf";

// The label is already attached to the parent when it is returned, so callers use the pointer only
// to restyle it, as the caption and the outlined title do.
ui::Text* text(Node* parent, const std::string& s, float size, const Vec2& at, const Color4B& color = Color4B(255, 255, 255, 255)) {
    ui::Text* t = ui::Text::create(s, FONT, size);
    t->setTextColor(color);
    t->setPosition(at);
    parent->addChild(t);
    return t;
}

// A small caption over each sample.
void caption(Node* parent, const std::string& s, const Vec2& at) {
    // Anchoring at the middle of the left edge makes the given point the start of the caption, so
    // captions of different lengths line up at the same x.
    ui::Text* t = text(parent, s, 12, at, Color4B(180, 200, 230, 255));
    t->setAnchorPoint(Vec2(0, 0.5f));
}

// The three pictures are looked up as sprite frames, not as files, so the sheets must be in the
// frame cache before this is called. main adds them before it builds the scene.
ui::Button* button(Node* parent, const std::string& title, const Vec2& at) {
    ui::Button* b = ui::Button::create("btn_play.png", "btn_play_select.png", "btn_disabled.png", ui::TextureResType::PLIST);
    b->setScale9Enabled(true);
    b->setContentSize(Size(130, 48));
    b->setTitleText(title);
    b->setTitleFontName(BOLD);
    b->setTitleFontSize(18);
    b->setPosition(at);
    parent->addChild(b);
    return b;
}

// Builds one list row in its own coordinates. The name is anchored on its left edge at x 8 and the
// value on its right edge at 192, which leaves 8 units free on both sides of the 200-unit row,
// however long the texts are.
ui::Layout* row(const std::string& title, const std::string& detail, const Color3B& colour) {
    ui::Layout* item = ui::Layout::create();
    item->setContentSize(Size(200, 36));
    item->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
    item->setBackGroundColor(colour);
    item->setBackGroundColorOpacity(200);
    ui::Text* name = ui::Text::create(title, BOLD, 14);
    name->setAnchorPoint(Vec2(0, 0.5f));
    name->setPosition(Vec2(8, 18));
    item->addChild(name);
    ui::Text* value = ui::Text::create(detail, FONT, 13);
    value->setAnchorPoint(Vec2(1, 0.5f));
    value->setPosition(Vec2(192, 18));
    item->addChild(value);
    return item;
}

}  // namespace

// Returns 0 when the picture is written, 1 when it cannot be saved and 2 for bad arguments. The
// order matters: search paths first, then the director's sizes and the sheets, then the widgets
// that look their pictures up by name.
int main(int argc, char** argv) {
    std::string out, content = QV_CONTENT_DIR;
    int frameWidth = 480, frameHeight = 800;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--frame" && i + 1 < argc) {
            // Both numbers must be read and be positive: "338x600" gives 338 and 600, while "338"
            // alone converts one value and ends the run. The increment also consumes the value, so
            // it is not taken for a path.
            if (std::sscanf(argv[++i], "%dx%d", &frameWidth, &frameHeight) != 2 || frameWidth <= 0 || frameHeight <= 0) {
                std::fprintf(stderr, "gallery: --frame wants WIDTHxHEIGHT\n");
                return 2;
            }
        } else if (positional == 0) {
            out = arg;
            ++positional;
        } else {
            content = arg;
            ++positional;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: quorvanta-gallery OUT.png [CONTENT_DIR] [--frame WIDTHxHEIGHT]\n");
        return 2;
    }
    FileUtils& files = FileUtils::shared();
    // Fonts, sheets and pictures below are given by bare name and are found through these folders,
    // so this has to come before the first load.
    files.setSearchPaths({content + "/res", content + "/sound", content + "/language"});

    Director& director = Director::shared();
    director.setFrameSize(Size(float(frameWidth), float(frameHeight)));
    // The design height stays 800 and the width follows the frame's shape. A 338x600 frame has a
    // scale of 0.75, so about 451 design units are visible across instead of 480.
    director.setDesignResolutionSize(480, 800, ResolutionPolicy::FIXED_HEIGHT);
    for (const char* sheet : {"home.plist", "profile.plist", "finding.plist", "chat.plist"}) {
        // A missing sheet is only logged, and the remaining samples are still drawn.
        if (!SpriteFrameCache::shared().addSpriteFramesWithFile(sheet)) log("gallery: sheet %s missing", sheet);
    }

    Scene* scene = Scene::create();
    Sprite* background = Sprite::create("game_bg.jpg");
    if (background) {
        background->setPosition(240, 400);
        scene->addChild(background);
    }

    ui::Text* title = text(scene, "Quorvanta widgets", 26, Vec2(240, 770));
    title->enableOutline(Color4B(10, 20, 60, 255), 2);
    text(scene, "Bộ sưu tập giao diện · Tiếng Việt có dấu", 16, Vec2(240, 740), Color4B(255, 230, 120, 255));

    // Buttons: normal, pressed, disabled.
    caption(scene, "Button: normal / pressed / disabled", Vec2(12, 712));
    button(scene, "Play", Vec2(80, 680));
    ui::Button* pressed = button(scene, "Chơi ngay", Vec2(240, 680));
    // No touch happens in this program, so the pressed look is set directly.
    pressed->setHighlighted(true);
    ui::Button* disabled = button(scene, "Locked", Vec2(400, 680));
    disabled->setEnabled(false);
    disabled->setBright(false);

    // Texts.
    caption(scene, "Text (area, alignment) and bitmap-font text", Vec2(12, 640));
    ui::Text* paragraph = ui::Text::create("Trả lời đúng để nhận xu. Answer right to win coins before the clock runs out.", FONT, 14);
    // The fixed area makes the paragraph wrap at 290 units. With the top-left anchor it hangs down
    // from y 628, clear of the caption above it.
    paragraph->setTextAreaSize(Size(290, 60));
    paragraph->setTextHorizontalAlignment(TextHAlignment::LEFT);
    paragraph->setAnchorPoint(Vec2(0, 1));
    paragraph->setPosition(Vec2(12, 628));
    scene->addChild(paragraph);
    ui::TextBMFont* score = ui::TextBMFont::create("12.345", "score.fnt");
    score->setPosition(Vec2(395, 600));
    scene->addChild(score);

    // Pictures: image view from a sheet, nine-slice dialog, clipped avatar.
    caption(scene, "ImageView, Scale9Sprite dialog, ClippingNode avatar", Vec2(12, 555));
    ui::ImageView* avatar = ui::ImageView::create("avt3.png", ui::TextureResType::PLIST);
    avatar->setPosition(Vec2(50, 505));
    scene->addChild(avatar);
    Scale9Sprite* dialog = Scale9Sprite::create("bg_dialog.png");
    if (dialog) {
        // The insets mark the stretchable middle, a 56 by 56 area starting 20 in from the corner.
        // The borders around it keep their size when the dialog becomes 200 by 80, and the label
        // at (100, 40) is the centre of that size.
        dialog->setCapInsets(Rect(20, 20, 56, 56));
        dialog->setPreferredSize(Size(200, 80));
        dialog->setPosition(Vec2(210, 505));
        Label* inside = Label::createWithTTF("Hộp thoại / Dialog", FONT, 15);
        inside->setPosition(Vec2(100, 40));
        dialog->addChild(inside);
        scene->addChild(dialog);
    }
    // The mask's alpha decides where the photo shows: parts below the 0.5 threshold are cut away.
    // Mask and photo both stay at the clipping node's origin, so moving the node moves them
    // together. The mask may be null if its frame is absent, hence the test before scaling.
    Sprite* mask = Sprite::createWithSpriteFrameName("bg_avt.png");
    ClippingNode* clip = ClippingNode::create(mask);
    clip->setAlphaThreshold(0.5f);
    clip->setPosition(Vec2(395, 505));
    if (mask) mask->setScale(0.8f);
    Sprite* photo = Sprite::create("btn_dung.png");
    if (photo) {
        photo->setScale(0.6f);
        clip->addChild(photo);
    }
    scene->addChild(clip);

    // Loading bar.
    caption(scene, "LoadingBar 65 %", Vec2(12, 450));
    Sprite* barBack = Sprite::create("c_bar.png");
    if (barBack) {
        // Shares its centre with the loading bar and is added first, so the bar's filled 65
        // percent is drawn over it.
        barBack->setPosition(Vec2(240, 425));
        scene->addChild(barBack);
    }
    ui::LoadingBar* bar = ui::LoadingBar::create("coin_progress_active.png", 65.f);
    bar->setPosition(Vec2(240, 425));
    scene->addChild(bar);

    // List view and page view side by side.
    caption(scene, "ListView", Vec2(12, 395));
    ui::ListView* list = ui::ListView::create();
    // Five rows of 36 with four gaps of 4 need 196 units, more than the 150 available, so the list
    // overflows and the sample also shows clipping at its edge.
    list->setContentSize(Size(210, 150));
    list->setItemsMargin(4);
    list->setClippingEnabled(true);
    list->setAnchorPoint(Vec2(0, 1));
    list->setPosition(Vec2(12, 385));
    const char* names[] = {"Minh Anh", "Alice", "Quốc Bảo", "Bob", "Thảo"};
    const char* coins[] = {"12.500", "9.800", "7.250", "5.000", "1.200"};
    for (int i = 0; i < 5; ++i) list->pushBackCustomItem(row(names[i], coins[i], i % 2 ? Color3B(40, 70, 120) : Color3B(60, 100, 160)));
    scene->addChild(list);

    caption(scene, "PageView (page 1 of 2)", Vec2(250, 395));
    ui::PageView* pages = ui::PageView::create();
    pages->setContentSize(Size(210, 150));
    pages->setClippingEnabled(true);
    pages->setAnchorPoint(Vec2(0, 1));
    pages->setPosition(Vec2(255, 385));
    for (int p = 0; p < 2; ++p) {
        ui::Layout* page = ui::Layout::create();
        // Each page has the same size as the view. Nothing scrolls here, so page 1 fills the view
        // and clipping keeps page 2 out of the picture.
        page->setContentSize(Size(210, 150));
        page->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
        page->setBackGroundColor(p == 0 ? Color3B(120, 70, 170) : Color3B(40, 150, 90));
        page->setBackGroundColorOpacity(220);
        ui::Text* t = ui::Text::create(p == 0 ? "Trang 1 · Page 1" : "Trang 2 · Page 2", BOLD, 16);
        t->setPosition(Vec2(105, 75));
        page->addChild(t);
        pages->addPage(page);
    }
    scene->addChild(pages);

    // Text fields and a translucent panel.
    caption(scene, "TextField: placeholder / typed", Vec2(12, 212));
    // The pair is centred at x 112 and 352. Only the second field is given a string, so the first
    // one shows its placeholder.
    for (int i = 0; i < 2; ++i) {
        Scale9Sprite* frame = Scale9Sprite::create("textfield_bg.png");
        if (frame) {
            frame->setPreferredSize(Size(200, 40));
            frame->setPosition(Vec2(112 + i * 240, 180));
            scene->addChild(frame);
        }
        ui::TextField* field = ui::TextField::create("Nhập tên của bạn…", FONT, 16);
        field->setTextColor(Color4B(30, 30, 40, 255));
        if (i == 1) field->setString("Nguyễn Văn A");
        field->setPosition(Vec2(112 + i * 240, 180));
        scene->addChild(field);
    }
    caption(scene, "Layout panel (colour, opacity) and particles", Vec2(12, 140));
    ui::Layout* panel = ui::Layout::create();
    panel->setContentSize(Size(456, 110));
    panel->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
    panel->setBackGroundColor(Color3B(0, 0, 0));
    panel->setBackGroundColorOpacity(120);
    panel->setPosition(Vec2(12, 20));
    // Children of the panel are placed in its own coordinates: x 228 is half of its 456 width,
    // whatever the panel's position on the screen.
    text(panel, "Xu: 1.250.000   ·   Cấp 12   ·   Level 12", 16, Vec2(228, 80));
    LayerColor* swatch = LayerColor::create(Color4B(240, 190, 40, 255), 60, 30);
    swatch->setPosition(Vec2(20, 15));
    panel->addChild(swatch);
    scene->addChild(panel);

    director.runWithScene(scene);
    // The particles belong to the scene, not to the panel, so (330, 60) is a screen position. It
    // falls inside the panel's area, and being added last they are drawn over it.
    if (ParticleSystemQuad* sparks = ParticleSystemQuad::create("star_light_explore.plist")) {
        sparks->setPosition(Vec2(330, 60));
        scene->addChild(sparks);
    }
    // Twelve fixed steps advance the scene by 0.2 seconds, which gives the particle effect time to
    // emit before the capture. The step does not depend on the real clock, so a slow machine
    // simulates the same span.
    for (int frame = 0; frame < 12; ++frame) director.mainLoop(1.f / 60);

    Image shot;
    utils::renderFrame(shot);
    // The result is kept until the director and the texture cache have been shut down, so a failed
    // save goes through the same cleanup as a good one.
    bool saved = shot.saveToFile(out);
    director.reset();
    TextureCache::shared().waitForQuit();
    if (!saved) {
        std::fprintf(stderr, "gallery: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("gallery: wrote %s (%dx%d)\n", out.c_str(), shot.getWidth(), shot.getHeight());
    return 0;
}
