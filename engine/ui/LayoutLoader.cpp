/*
 * Builds a tree of nodes from a JSON layout. The file name is mapped to a .json name and found in
 * the search paths, the text is parsed within limits, and build then creates one node per JSON
 * object, recursing into its children. Fields reads one object with type checks: a bad field is
 * logged with the node's path and skipped, so that a mistake costs one setting and not the whole
 * layout. Each node gets its name and size first, then the settings of its kind, then the rest.
 * Fractional sizes and positions are applied last, once the whole tree exists.
 */
#include "engine/ui/LayoutLoader.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"
#include "engine/ui/WidgetRenderers.h"

#include "engine/document/BoundedParse.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace engine::ui {

namespace {

using Json = rapidjson::Value;

// Our largest layout is a few tens of kB; its nodes nest at most 64 deep (two JSON levels each).
constexpr size_t MAX_LAYOUT_BYTES = 4u << 20;
// In pixels. The message in applyText spells this number out, so the two have to change together.
constexpr float MAX_OUTLINE_SIZE = 64.f;

// Reads the fields of one node, reporting any that have the wrong type.
class Fields {
public:
    // The object and the source name are held by reference and must outlive this reader. The path
    // is copied, because callers may pass a temporary such as `f.path() + ".outline"`.
    Fields(const Json& object, const std::string& source, const std::string& path)
        : object_(object), source_(source), path_(path) {}

    // Null means the key is absent, which the readers below treat as normal and do not log.
    // FindMember needs a JSON object, so the caller checks IsObject before making a Fields.
    const Json* get(const char* key) const {
        auto it = object_.FindMember(key);
        return it == object_.MemberEnd() ? nullptr : &it->value;
    }

    void wrong(const char* key, const char* expected) const {
        log("Layout %s: %s: field \"%s\" should be %s; ignored", source_.c_str(), path_.c_str(), key, expected);
    }

    // Like the other readers here, returns true only when `out` was written. On false the caller's
    // value stays as it was, so a default set beforehand survives both a missing field and a wrong
    // one.
    bool string(const char* key, std::string& out) const {
        const Json* v = get(key);
        if (v == nullptr) return false;
        if (!v->IsString()) return wrong(key, "a string"), false;
        // The length is passed along, so a string with a zero character inside is not cut short.
        out.assign(v->GetString(), v->GetStringLength());
        return true;
    }

    bool number(const char* key, float& out) const {
        const Json* v = get(key);
        if (v == nullptr) return false;
        if (!v->IsNumber()) return wrong(key, "a number"), false;
        out = static_cast<float>(v->GetDouble());
        return true;
    }

    bool integer(const char* key, int& out) const {
        const Json* v = get(key);
        if (v == nullptr) return false;
        // A number written as 3.0 is parsed as a double, so it is refused here; only whole numbers
        // that fit an int pass.
        if (!v->IsInt()) return wrong(key, "an integer"), false;
        out = v->GetInt();
        return true;
    }

    bool boolean(const char* key, bool& out) const {
        const Json* v = get(key);
        if (v == nullptr) return false;
        if (!v->IsBool()) return wrong(key, "true or false"), false;
        out = v->GetBool();
        return true;
    }

    // `out` must have room for maxCount values, and `count` receives how many were read. The whole
    // array is checked before anything is written, so a bad element never leaves it half filled.
    bool numbers(const char* key, size_t minCount, size_t maxCount, float* out, size_t& count) const {
        const Json* v = get(key);
        if (v == nullptr) return false;
        if (!v->IsArray() || v->Size() < minCount || v->Size() > maxCount ||
            !std::all_of(v->Begin(), v->End(), [](const Json& e) { return e.IsNumber(); })) {
            wrong(key, minCount == maxCount ? "an array of numbers" : "an array of numbers of the right length");
            return false;
        }
        count = v->Size();
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>((*v)[static_cast<rapidjson::SizeType>(i)].GetDouble());
        return true;
    }

    bool vec2(const char* key, Vec2& out) const {
        float v[2];
        size_t n = 0;
        if (!numbers(key, 2, 2, v, n)) return false;
        out = Vec2(v[0], v[1]);
        return true;
    }

    bool size(const char* key, Size& out) const {
        float v[2];
        size_t n = 0;
        if (!numbers(key, 2, 2, v, n)) return false;
        out = Size(v[0], v[1]);
        return true;
    }

    bool rect(const char* key, Rect& out) const {
        float v[4];
        size_t n = 0;
        if (!numbers(key, 4, 4, v, n)) return false;
        out = Rect(v[0], v[1], v[2], v[3]);
        return true;
    }

    bool color(const char* key, Color4B& out) const {
        // Filled beforehand so that a colour of three numbers gets alpha 255.
        float v[4] = {255.f, 255.f, 255.f, 255.f};
        size_t n = 0;
        if (!numbers(key, 3, 4, v, n)) return false;
        // Out of range values are clamped and fractions cut off: [300, -5, 127.9] becomes 255, 0,
        // 127. Converting without the clamp would be undefined for values a byte cannot hold.
        auto channel = [](float c) { return static_cast<uint8_t>(std::clamp(c, 0.f, 255.f)); };
        out = Color4B(channel(v[0]), channel(v[1]), channel(v[2]), channel(v[3]));
        return true;
    }

    bool color3(const char* key, Color3B& out) const {
        // Accepts a fourth number as color does, but drops it, since Color3B has no alpha.
        Color4B c;
        if (!color(key, c)) return false;
        out = Color3B(c.r, c.g, c.b);
        return true;
    }

    // A picture: {"file": "a.png"} or {"frame": "a.png"} (a sprite frame of a loaded sheet).
    bool picture(const char* key, std::string& file, TextureResType& type) const {
        const Json* v = get(key);
        if (v == nullptr) return false;
        if (v->IsObject()) {
            auto fileIt = v->FindMember("file");
            auto frameIt = v->FindMember("frame");
            // "file" is tried first, so it wins when both keys hold strings. The type written here
            // tells the loaders whether the name is a file of its own or a frame in a sheet.
            if (fileIt != v->MemberEnd() && fileIt->value.IsString()) {
                file = fileIt->value.GetString();
                type = TextureResType::LOCAL;
                return true;
            }
            if (frameIt != v->MemberEnd() && frameIt->value.IsString()) {
                file = frameIt->value.GetString();
                type = TextureResType::PLIST;
                return true;
            }
        }
        // Reached when the value is not an object, or when neither key holds a string.
        wrong(key, "a picture ({\"file\": ...} or {\"frame\": ...})");
        return false;
    }

    const std::string& path() const { return path_; }
    const std::string& source() const { return source_; }

private:
    const Json& object_;
    const std::string& source_;
    std::string path_;
};

// An unknown word gives LEFT without a log line; parseVAlign does the same with TOP.
TextHAlignment parseHAlign(const std::string& s) {
    return s == "center" ? TextHAlignment::CENTER : s == "right" ? TextHAlignment::RIGHT : TextHAlignment::LEFT;
}

TextVAlignment parseVAlign(const std::string& s) {
    return s == "center" ? TextVAlignment::CENTER : s == "bottom" ? TextVAlignment::BOTTOM : TextVAlignment::TOP;
}

Node* createOfKind(const std::string& kind) {
    // Built once, on the first call. The names are matched exactly, including upper and lower
    // case, and a new kind of node needs an entry here before a layout can use it.
    static const std::map<std::string, std::function<Node*()>> makers = {
        {"Node", [] { return Node::create(); }},
        {"Widget", [] { return Widget::create(); }},
        {"Layout", [] { return Layout::create(); }},
        {"Button", [] { return Button::create(); }},
        {"Text", [] { return Text::create(); }},
        {"TextBMFont", [] { return TextBMFont::create(); }},
        {"ImageView", [] { return ImageView::create(); }},
        {"LoadingBar", [] { return LoadingBar::create(); }},
        {"ListView", [] { return ListView::create(); }},
        {"PageView", [] { return PageView::create(); }},
        {"TextField", [] { return TextField::create(); }},
        {"Sprite", [] { return Sprite::create(); }},
        {"Scale9Sprite", [] { return Scale9Sprite::create(); }},
    };
    auto it = makers.find(kind);
    return it == makers.end() ? nullptr : it->second();
}

// One set of local variables serves all the fields. That works because a setter runs only when its
// reader returned true and so has just written the variable.
void applyText(Text* text, const Fields& f) {
    std::string s;
    float number = 0.f;
    Color4B color;
    Size area;
    if (f.string("font", s)) text->setFontName(s);
    if (f.number("fontSize", number)) text->setFontSize(number);
    if (f.color("textColor", color)) text->setTextColor(color);
    if (f.string("hAlign", s)) text->setTextHorizontalAlignment(parseHAlign(s));
    if (f.string("vAlign", s)) text->setTextVerticalAlignment(parseVAlign(s));
    if (f.size("areaSize", area)) text->setTextAreaSize(area);
    if (const Json* outline = f.get("outline")) {
        if (outline->IsObject()) {
            // A nested reader with a longer path, so that messages about "color" or "size" point
            // into the outline object.
            Fields o(*outline, f.source(), f.path() + ".outline");
            Color4B c(0, 0, 0, 255);
            float width = 1.f;
            // The result is not needed: when the colour is missing or wrong, the opaque black set
            // above stays.
            o.color("color", c);
            // A whole number of pixels; a width beyond any text's size (or not a number at all)
            // is taken as the largest we draw.
            if (o.number("size", width) && !(width >= 0.f && width <= MAX_OUTLINE_SIZE)) {
                o.wrong("size", "a width from 0 to 64");
                // The range test is written as a negation so that a NaN, which fails every
                // comparison, also ends up here. A size of 100 becomes 64, and -3 or NaN becomes
                // 0.
                width = std::isnan(width) || width < 0.f ? 0.f : MAX_OUTLINE_SIZE;
            }
            // By now the width lies between 0 and 64, so the conversion is well defined; 2.7 gives
            // 2.
            text->enableOutline(c, static_cast<int>(width));
        } else {
            f.wrong("outline", "an object with \"color\" and \"size\"");
        }
    }
    if (f.string("text", s)) text->setString(s);
}

void applyLayout(Layout* layout, const Fields& f) {
    Color3B color;
    float number = 0.f;
    bool flag = false;
    std::string file;
    TextureResType type = TextureResType::LOCAL;
    // Naming a colour is enough to switch the solid background on; there is no separate field for
    // the type. An alpha in the colour is dropped, and the opacity comes from "backgroundOpacity".
    if (f.color3("backgroundColor", color)) {
        layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        layout->setBackGroundColor(color);
    }
    if (f.number("backgroundOpacity", number))
        layout->setBackGroundColorOpacity(static_cast<uint8_t>(std::clamp(number, 0.f, 255.f)));
    if (f.picture("backgroundImage", file, type)) layout->setBackGroundImage(file, type);
    if (f.boolean("clipping", flag)) layout->setClippingEnabled(flag);
}

// The casts are tested one after another without `else`, so a node that derives from several of
// these classes gets the settings of each that matches. A field that belongs to another kind is
// not looked at and not reported.
void applyKind(Node* node, const Fields& f) {
    std::string s, file;
    TextureResType type = TextureResType::LOCAL;
    float number = 0.f;
    bool flag = false;
    Rect insets;
    Color3B color3;
    int integer = 0;

    if (auto* list = dynamic_cast<ListView*>(node)) {
        if (f.string("direction", s))
            list->setDirection(s == "horizontal" ? ListView::Direction::HORIZONTAL : ListView::Direction::VERTICAL);
        if (f.number("itemsMargin", number)) list->setItemsMargin(number);
        if (f.boolean("bounce", flag)) list->setBounceEnabled(flag);
    }
    if (auto* layout = dynamic_cast<Layout*>(node)) applyLayout(layout, f);
    if (auto* button = dynamic_cast<Button*>(node)) {
        // Nine-slice mode is set before the pictures, since Button creates each picture in the
        // mode of the moment and would have to build them again if it changed later.
        if (f.boolean("scale9", flag)) button->setScale9Enabled(flag);
        if (f.rect("capInsets", insets)) button->setCapInsets(insets);
        if (f.picture("normal", file, type)) button->loadTextureNormal(file, type);
        if (f.picture("pressed", file, type)) button->loadTexturePressed(file, type);
        if (f.picture("disabled", file, type)) button->loadTextureDisabled(file, type);
        if (f.string("titleFont", s)) button->setTitleFontName(s);
        if (f.number("titleFontSize", number)) button->setTitleFontSize(number);
        if (f.color3("titleColor", color3)) button->setTitleColor(color3);
        if (f.string("title", s)) button->setTitleText(s);
        if (f.number("zoomScale", number)) button->setZoomScale(number);
        if (f.boolean("pressedActionEnabled", flag)) button->setPressedActionEnabled(flag);
    }
    if (auto* text = dynamic_cast<Text*>(node)) applyText(text, f);
    if (auto* bmf = dynamic_cast<TextBMFont*>(node)) {
        if (f.string("fnt", s)) bmf->setFntFile(s);
        if (f.string("text", s)) bmf->setString(s);
    }
    if (auto* image = dynamic_cast<ImageView*>(node)) {
        if (f.boolean("scale9", flag)) image->setScale9Enabled(flag);
        if (f.rect("capInsets", insets)) image->setCapInsets(insets);
        if (f.picture("image", file, type)) image->loadTexture(file, type);
    }
    if (auto* bar = dynamic_cast<LoadingBar*>(node)) {
        if (f.string("direction", s)) bar->setDirection(s == "right" ? LoadingBar::Direction::RIGHT : LoadingBar::Direction::LEFT);
        if (f.picture("image", file, type)) bar->loadTexture(file, type);
        if (f.number("percent", number)) bar->setPercent(number);
    }
    if (auto* field = dynamic_cast<TextField*>(node)) {
        if (f.string("font", s)) field->setFontName(s);
        if (f.number("fontSize", number)) field->setFontSize(number);
        if (f.string("placeholder", s)) field->setPlaceHolder(s);
        if (f.integer("maxLength", integer)) field->setMaxLength(integer);
        if (f.boolean("password", flag)) field->setPasswordEnabled(flag);
        if (f.string("text", s)) field->setString(s);
    }
    // Shared by the two sprite kinds, which differ only in how they take the picture over. `file`
    // and `type` are the outer variables, filled by f.picture just before they are used.
    auto loadSpritePicture = [&](auto* sprite, auto applyFrame) {
        if (!f.picture("image", file, type)) return;
        // Checked first so that a missing picture is logged with the node's path; the node itself
        // stays in the tree without a picture.
        if (!renderers::pictureExists(file, type)) {
            log("Layout %s: %s: picture \"%s\" not found", f.source().c_str(), f.path().c_str(), file.c_str());
            return;
        }
        applyFrame(sprite, file, type);
    };
    if (auto* nine = dynamic_cast<Scale9Sprite*>(node)) {
        loadSpritePicture(nine, [&](Scale9Sprite* s9, const std::string& name, TextureResType t) {
            if (t == TextureResType::PLIST) {
                // A second sprite is made only to look the frame up by name. The node itself
                // cannot be replaced, because it already carries its name, tag, size and anchor.
                if (auto* made = Scale9Sprite::createWithSpriteFrameName(name)) s9->setSpriteFrame(made->getSpriteFrame());
            } else {
                s9->initWithFile(name);
            }
        });
        if (f.rect("capInsets", insets)) nine->setCapInsets(insets);
    }
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        loadSpritePicture(sprite, [&](Sprite* sp, const std::string& name, TextureResType t) {
            // As above, the new sprite only supplies its frame, here for files as well. If it is
            // null or has no frame, the node is left as it is.
            Sprite* made = t == TextureResType::PLIST ? Sprite::createWithSpriteFrameName(name) : Sprite::create(name);
            if (made != nullptr && made->getSpriteFrame() != nullptr) sp->setSpriteFrame(made->getSpriteFrame());
        });
    }
}

// Called twice for each node, around applyKind. The first pass sets what the pictures depend on,
// and the second sets placement, look and input.
void applyCommon(Node* node, const Fields& f, bool beforeKind) {
    Vec2 v;
    Size s;
    float number = 0.f;
    int integer = 0;
    bool flag = false;
    std::string str;
    Color3B color;
    auto* widget = dynamic_cast<Widget*>(node);
    if (beforeKind) {
        if (f.string("name", str)) node->setName(str);
        if (f.integer("tag", integer)) node->setTag(integer);
        // The size comes first, so that pictures loaded afterwards fit it instead of setting it.
        if (f.size("size", s)) node->setContentSize(s);
        if (f.vec2("anchor", v)) node->setAnchorPoint(v);
        return;
    }
    if (f.vec2("position", v)) node->setPosition(v);
    // Takes one number for both axes or a pair: 2 scales evenly, [2, 1] only widens. Anything else
    // is logged by vec2 and leaves the scale alone.
    if (const Json* scale = f.get("scale")) {
        if (scale->IsNumber()) {
            node->setScale(static_cast<float>(scale->GetDouble()));
        } else if (f.vec2("scale", v)) {
            node->setScaleX(v.x);
            node->setScaleY(v.y);
        }
    }
    if (f.number("rotation", number)) node->setRotation(number);
    if (f.boolean("visible", flag)) node->setVisible(flag);
    // Clamped before the conversion to a byte, so 300 gives 255 and -1 gives 0.
    if (f.number("opacity", number)) node->setOpacity(static_cast<uint8_t>(std::clamp(number, 0.f, 255.f)));
    if (f.color3("color", color)) node->setColor(color);
    // Has to be set before the node joins its parent, because build passes getLocalZOrder to
    // addChild.
    if (f.integer("zOrder", integer)) node->setLocalZOrder(integer);
    if (widget != nullptr) {
        if (f.vec2("sizePercent", v)) widget->setSizePercent(v);
        if (f.vec2("positionPercent", v)) widget->setPositionPercent(v);
        if (f.boolean("touchEnabled", flag)) widget->setTouchEnabled(flag);
        if (f.boolean("swallowTouches", flag)) widget->setSwallowTouches(flag);
        if (f.boolean("enabled", flag)) widget->setEnabled(flag);
        if (f.boolean("bright", flag)) widget->setBright(flag);
    } else {
        // These settings exist only on widgets. They are reported on other nodes, so that a layout
        // which sets "touchEnabled" on a sprite does not fail silently.
        for (const char* key : {"sizePercent", "positionPercent", "touchEnabled", "swallowTouches", "enabled", "bright"})
            if (f.get(key) != nullptr) f.wrong(key, "used on widgets only");
    }
}

// Returns null only for a value that is not an object or lies too deep; other mistakes are logged
// and the node is still built. `depth` is 0 for the root and grows by one per level.
Node* build(const Json& object, const std::string& source, const std::string& parentPath, int depth) {
    if (!object.IsObject()) {
        log("Layout %s: %s: a node must be a JSON object; skipped", source.c_str(), parentPath.c_str());
        return nullptr;
    }
    // Bounds the recursion. A node at depth 65 is dropped together with everything below it, while
    // its ancestors are kept.
    if (depth > 64) {
        log("Layout %s: %s: nodes nested more than 64 deep; the rest is skipped", source.c_str(), parentPath.c_str());
        return nullptr;
    }
    std::string kind = "Node";
    std::string name;
    // Kind and name are read by hand because the path, which Fields needs for its messages, is
    // made from them.
    auto kindIt = object.FindMember("kind");
    if (kindIt != object.MemberEnd() && kindIt->value.IsString()) kind = kindIt->value.GetString();
    auto nameIt = object.FindMember("name");
    if (nameIt != object.MemberEnd() && nameIt->value.IsString()) name = nameIt->value.GetString();
    // Unnamed nodes show their kind in brackets, which gives paths such as
    // "/Main/(Layout)/okButton".
    const std::string path = parentPath + "/" + (name.empty() ? "(" + kind + ")" : name);
    Fields fields(object, source, path);
    // Reported only now that the path exists. The node is built as a plain "Node", just as when
    // the kind is missing.
    if (kindIt != object.MemberEnd() && !kindIt->value.IsString()) fields.wrong("kind", "a string");

    Node* node = createOfKind(kind);
    if (node == nullptr) {
        // Kept as a plain node, so that the names below it can still be found.
        log("Layout %s: %s: unknown kind \"%s\"; built as a plain node", source.c_str(), path.c_str(), kind.c_str());
        node = Node::create();
    }
    // The order matters: a button without a size takes that of its normal picture, so the size
    // from the layout must be in place before applyKind loads pictures.
    applyCommon(node, fields, true);
    applyKind(node, fields);
    applyCommon(node, fields, false);

    if (const Json* children = fields.get("children")) {
        if (!children->IsArray()) {
            fields.wrong("children", "an array of nodes");
        } else {
            // Both stay null for ordinary parents, and the loop below then uses addChild for each
            // child.
            auto* list = dynamic_cast<ListView*>(node);
            auto* pages = dynamic_cast<PageView*>(node);
            for (const Json& childJson : children->GetArray()) {
                Node* child = build(childJson, source, path, depth + 1);
                // A child that could not be built is left out; its siblings are still added.
                if (child == nullptr) continue;
                auto* childWidget = dynamic_cast<Widget*>(child);
                auto* childLayout = dynamic_cast<Layout*>(child);
                // Lists take widgets as items and page views take layouts as pages. Other
                // children, such as a plain sprite inside a list, are added as normal child nodes.
                if (list != nullptr && childWidget != nullptr)
                    list->pushBackCustomItem(childWidget);
                else if (pages != nullptr && childLayout != nullptr)
                    pages->addPage(childLayout);
                else
                    node->addChild(child, child->getLocalZOrder());
            }
        }
    }
    return node;
}

}  // namespace

// Replaces the last extension with .json: "ui/Main.csb" becomes "ui/Main.json", and "Main.v2.csb"
// becomes "Main.v2.json".
std::string LayoutLoader::layoutFileName(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a directory and not to an extension, so "a.b/Main"
    // becomes "a.b/Main.json". The same test handles "../Main".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName + ".json";
    return fileName.substr(0, dot) + ".json";
}

// Returns null, with a log line, when the file is not found or its content cannot be built.
Node* LayoutLoader::createNode(const std::string& fileName) {
    const std::string jsonName = layoutFileName(fileName);
    const std::string fullPath = FileUtils::shared().fullPathForFilename(jsonName);
    if (fullPath.empty()) {
        // Logs both names, because the one searched for can differ from the one the caller wrote.
        log("Layout: cannot find \"%s\" (asked for \"%s\") in the search paths", jsonName.c_str(), fileName.c_str());
        return nullptr;
    }
    return createNodeFromString(FileUtils::shared().getStringFromFile(fullPath), jsonName);
}

// `sourceName` is used only in log messages; no file is read here, so a layout can also come from
// memory.
Node* LayoutLoader::createNodeFromString(const std::string& json, const std::string& sourceName) {
    rapidjson::Document document;
    document::Limits limits;
    limits.maxBytes = MAX_LAYOUT_BYTES;
    std::string error;
    // A syntax error or a broken limit rejects the whole layout, unlike a wrong field, which is
    // merely skipped.
    if (!document::parseJson(document, json, limits, error)) {
        log("Layout %s: %s", sourceName.c_str(), error.c_str());
        return nullptr;
    }
    // The document lives only until this function returns. That is enough, because the readers
    // hand the setters copies and not references into the JSON.
    Node* root = build(document, sourceName, "", 0);
    if (root == nullptr) return nullptr;
    // Done once on the finished tree, because a fractional size or position needs the size of its
    // parent, and a child is built before it is attached to one.
    Helper::doLayout(root);
    return root;
}

}  // namespace engine::ui
