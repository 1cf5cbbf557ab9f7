/*
 * Collects drawing in an image as large as the target's device and blends it back once. The
 * destructor calls end(), so the target's painter must still be active by then.
 */
#include "HalvexUI/Drawing/TransparencyLayer.h"

#include <QPaintDevice>

#include "HalvexUI/Drawing/Canvas.h"

namespace halvex {
namespace {

QImage layerFor(const QPainter& target) {
    const QPaintDevice* device = target.device();
    return makeCanvas(QSizeF(device->width(), device->height()), device->devicePixelRatioF());
}

}  // namespace

TransparencyLayer::TransparencyLayer(QPainter& target) : target_(target), layer_(layerFor(target)) {
    painter_.begin(&layer_);
    painter_.setRenderHints(target.renderHints());
    painter_.setWorldTransform(target.worldTransform());
}

TransparencyLayer::~TransparencyLayer() {
    end();
}

void TransparencyLayer::end() {
    if (ended_) return;
    ended_ = true;
    painter_.end();
    const QPaintDevice* device = target_.device();
    target_.save();
    // The layer already holds transformed drawing: under a shift of 10, keeping the transform
    // would move it by 20.
    target_.resetTransform();
    target_.setClipping(false);
    target_.setOpacity(1.0);
    target_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    target_.drawImage(QRectF(0, 0, device->width(), device->height()), layer_);
    target_.restore();
}

}  // namespace halvex
