/*
 * Keeps an offscreen picture as a texture with a sprite over it, and draws into it with a renderer
 * of its own. initWithSize builds both and aims renderer_ at the texture's image, after which
 * clear and drawNode paint through that renderer. visit goes the other way: it puts the finished
 * picture on the caller's renderer. Saving writes the pixels at once, but hands the callback to
 * the scheduler.
 */
#include "engine/scene/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/image/Image.h"
#include "engine/image/Texture2D.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

namespace engine {

namespace {
// The clamp comes before the scaling, so 1.2 gives 255 instead of wrapping in the cast; 0.5 gives
// 127.5, which rounds to 128.
uint8_t channel(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
}  // namespace

RenderTexture::RenderTexture() = default;

RenderTexture::~RenderTexture() {
    safeRelease(sprite_);
    safeRelease(texture_);
}

RenderTexture* RenderTexture::create(int width, int height) {
    auto* node = new RenderTexture();
    if (!node->initWithSize(width, height)) {
        log("RenderTexture: cannot make a %dx%d picture", width, height);
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool RenderTexture::initWithSize(int width, int height) {
    if (!Node::init() || width <= 0 || height <= 0) return false;
    texture_ = new Texture2D();
    texture_->initWithSize(width, height);
    sprite_ = Sprite::createWithTexture(texture_);
    // createWithTexture returns an autoreleased sprite, so this reference, dropped in the
    // destructor, is what keeps it.
    sprite_->retain();
    // The sprite shows the picture centred on this node, as a child would be placed.
    setContentSize(Size(float(width), float(height)));
    setAnchorPoint(Vec2(0.5f, 0.5f));
    sprite_->setPosition(Vec2(width / 2.f, height / 2.f));
    renderer_.setTarget(&texture_->getMutableImage(), 1.f);
    return true;
}

void RenderTexture::begin() { renderer_.setTarget(&texture_->getMutableImage(), 1.f); }

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    clear(r, g, b, a);
}

// Leaves renderer_ aimed at the picture.
void RenderTexture::end() {}

void RenderTexture::clear(float r, float g, float b, float a) {
    renderer_.clear(Color4B(channel(r), channel(g), channel(b), channel(a)));
}

void RenderTexture::drawNode(Node* node) {
    // The identity transform and full opacity leave out whatever the node's real ancestors would
    // add.
    if (node) node->visit(renderer_, AffineTransform::IDENTITY, 255);
}

Image RenderTexture::newImage() const { return texture_->getImage(); }

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGB,
                               std::function<void(RenderTexture*, const std::string&)> callback) {
    std::string path = fileName;
    // "shot.png" lands under the writable path, while "/tmp/shot.png" is used as it stands.
    if (path.empty() || path[0] != '/') path = FileUtils::shared().getWritablePath() + fileName;
    bool saved = texture_->getImage().saveToFile(path, isRGB);
    if (!saved) log("RenderTexture: cannot save \"%s\"", path.c_str());
    if (callback) {
        // The caller may drop its last reference in the callback: this stays alive until the
        // callback ran, or until the queued call is dropped unrun (a director reset at exit).
        retain();
        // The deleter releases the reference taken above instead of deleting. Copies of the queued
        // function share this one pointer, so the release happens once.
        std::shared_ptr<RenderTexture> keep(this, [](RenderTexture* texture) { texture->release(); });
        Director::shared().getScheduler()->performFunctionInMainThread(
            [keep = std::move(keep), callback = std::move(callback), path] { callback(keep.get(), path); });
    }
    return saved;
}

void RenderTexture::visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) {
    if (!isVisible()) return;
    AffineTransform transform = parentTransform * getNodeToParentTransform();
    // Opacities multiply as fractions of 255: 128 under a parent of 128 gives 64.
    uint8_t opacity = uint8_t(unsigned(getOpacity()) * parentOpacity / 255);
    // The sprite is not a child, so it is drawn by hand, and first, which puts it beneath what
    // Node::visit draws. It needs the combined transform, while Node::visit gets the parent's
    // values unchanged.
    sprite_->visit(renderer, transform, opacity);
    Node::visit(renderer, parentTransform, parentOpacity);
}

}  // namespace engine
