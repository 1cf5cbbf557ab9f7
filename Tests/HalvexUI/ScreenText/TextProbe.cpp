#include "TextProbe.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTextItem>
#include <QTransform>
#include <QWidget>
#include <cmath>

#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"

namespace halvex::test {
namespace {

/// The sizes of the interface are in points of 1/96 inch, the pixels of a 1x screen.
constexpr double pixelsPerFontPoint = 96.0 / 72.0;

/// Whether `text` is only a separator between texts (a middle dot, a bullet, a bar, a dash):
/// a mark between words, not words to read.
bool onlySeparators(const QString& text) {
    for (const QChar c : text) {
        if (!c.isSpace() && c != QChar(0x00B7) && c != QChar(0x2022) && c != QLatin1Char('|') &&
            c != QChar(0x2013) && c != QChar(0x2014))
            return false;
    }
    return true;
}

/// Notes every run of text with the state it is drawn in, and draws nothing. It follows
/// the painter's transform and clip as the painter hands them over: for an engine that
/// transforms and clips for itself, the painter passes both on as they change (and, on a
/// restore, the clips again one by one with the transform each was set under).
class TextNotingEngine final : public QPaintEngine {
public:
    TextNotingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    std::vector<ShownText> texts;
    QRect bounds;

    bool begin(QPaintDevice*) override {
        transform_ = {};
        pen_ = {};
        opacity_ = 1;
        clipped_ = false;
        clip_ = {};
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyTransform) transform_ = state.transform();
        if (dirty & DirtyPen) pen_ = state.pen();
        if (dirty & DirtyOpacity) opacity_ = state.opacity();
        if (dirty & (DirtyClipPath | DirtyClipRegion)) {
            // A clip path keeps its holes (a text layout clips the unselected text to all but
            // its selection, and draws the selection over it).
            const QRegion piece = (dirty & DirtyClipPath)
                                      ? QRegion(transform_.map(state.clipPath()).toFillPolygon().toPolygon(),
                                                state.clipPath().fillRule())
                                      : transform_.map(state.clipRegion());
            switch (state.clipOperation()) {
                case Qt::NoClip:
                    clipped_ = false;
                    clip_ = {};
                    break;
                case Qt::ReplaceClip:
                    clipped_ = true;
                    clip_ = piece;
                    break;
                case Qt::IntersectClip:
                    clip_ = clipped_ ? clip_.intersected(piece) : piece;
                    clipped_ = true;
                    break;
            }
        } else if (dirty & DirtyClipEnabled) {
            clipped_ = state.isClipEnabled();
        }
    }

    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QRectF line(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        QRegion seen(transform_.mapRect(line).toAlignedRect());
        seen = seen.intersected(bounds);
        if (clipped_) seen = seen.intersected(clip_);
        if (!systemClip().isEmpty()) seen = seen.intersected(systemClip());
        if (seen.isEmpty() || onlySeparators(item.text())) return;
        ShownText text;
        text.text = item.text();
        QPaintDevice* device = painter()->device();
        if (device != nullptr && device->devType() == QInternal::Widget) {
            const auto* widget = static_cast<const QWidget*>(device);
            text.drawnBy = QString::fromLatin1(widget->metaObject()->className());
            text.disabled = !widget->isEnabled();
        }
        text.ink = pen_.color();
        text.ink.setAlphaF(static_cast<float>(text.ink.alphaF() * opacity_));
        text.area = seen.boundingRect();
        const QFont& font = item.font();
        const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * pixelsPerFontPoint;
        text.pixels = size * std::sqrt(std::fabs(transform_.determinant()));
        text.bold = font.weight() >= QFont::Bold;
        texts.push_back(text);
    }

    // Everything else is drawn in the picture taken as usual.
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}

private:
    QTransform transform_;
    QPen pen_;
    double opacity_ = 1;
    bool clipped_ = false;
    QRegion clip_;
};

/// A device of a widget's size, at one pixel per point, painted through the noting engine.
class TextNotingDevice final : public QPaintDevice {
public:
    explicit TextNotingDevice(QSize size) : size_(size) { engine_.bounds = QRect(QPoint(), size); }
    QPaintEngine* paintEngine() const override { return &engine_; }
    std::vector<ShownText>& texts() { return engine_.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmWidthMM:
                return qRound(size_.width() * 25.4 / 96);
            case PdmHeightMM:
                return qRound(size_.height() * 25.4 / 96);
            case PdmNumColors:
                return 0;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(metric);
        }
    }

private:
    QSize size_;
    mutable TextNotingEngine engine_;
};

/// The colour most pixels of `area` of `image` have.
QColor commonest(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int bestCount = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int count = ++counts[pixel];
            if (count > bestCount) {
                best = pixel;
                bestCount = count;
            }
        }
    }
    return QColor(best);
}

}  // namespace

double ShownText::contrast() const {
    return contrastRatio(over(ink, ground), ground);
}

bool ShownText::large() const {
    return pixels >= 24 || (bold && pixels >= 18.66);
}

double ShownText::needed() const {
    return large() ? 3.0 : minimumTextContrast;
}

std::vector<ShownText> textsShownBy(QWidget& widget) {
    TextNotingDevice device(widget.size());
    widget.render(&device);
    // What is behind each text, as the picture shows it: on the window's colour, where the
    // widget leaves its background to what it stands on.
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(widget.palette().color(QPalette::Window));
    widget.render(&image);
    std::vector<ShownText> texts = std::move(device.texts());
    for (ShownText& text : texts) text.ground = commonest(image, text.area);
    return texts;
}

}  // namespace halvex::test
