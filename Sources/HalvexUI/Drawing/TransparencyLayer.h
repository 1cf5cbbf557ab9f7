#pragma once

#include <QImage>
#include <QPainter>

namespace halvex {

/// A transparent layer over whatever `target` paints on. Drawing goes to the
/// layer's own painter; when the layer ends (or is destroyed), the layer is
/// composed onto the target with source-over. Erasing inside the layer
/// (destination-out) therefore removes only what was drawn in the layer.
class TransparencyLayer {
public:
    explicit TransparencyLayer(QPainter& target);
    ~TransparencyLayer();
    TransparencyLayer(const TransparencyLayer&) = delete;
    TransparencyLayer& operator=(const TransparencyLayer&) = delete;

    /// Draws into the layer, with the target's transform.
    QPainter& painter() { return painter_; }
    /// Composes the layer onto the target; later calls do nothing.
    void end();

private:
    QPainter& target_;
    QImage layer_;
    QPainter painter_;
    bool ended_ = false;
};

}  // namespace halvex
