// A progress bar: a picture shown from one side up to a percent (0 to 100).
#pragma once

#include "engine/ui/Widget.h"

#include <string>

namespace engine::ui {

class LoadingBar : public Widget {
public:
    enum class Direction { LEFT, RIGHT };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& file, float percent = 0.f);

    void loadTexture(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const std::string& getTextureFile() const { return file_; }
    // Clamped to [0, 100].
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    // LEFT fills from the left edge, RIGHT from the right edge.
    void setDirection(Direction direction);
    Direction getDirection() const { return direction_; }

    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

protected:
    void onSizeChanged() override;

private:
    void refreshFill();

    std::string file_;
    TextureResType type_ = TextureResType::LOCAL;
    float percent_ = 0.f;
    Direction direction_ = Direction::LEFT;
    Node* renderer_ = nullptr;
};

}  // namespace engine::ui
