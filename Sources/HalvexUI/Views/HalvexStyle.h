#pragma once

#include <QProxyStyle>

namespace halvex {

/// The application's one style: the standard controls (drop-down lists and their popups,
/// spin and time boxes, sliders, line edits, check boxes, menus, tooltips, scroll bars and
/// splitters) drawn in the view kit's palette, radius and font, light or dark as the
/// palette they are drawn with. Everything else is left to the base style. Fields show
/// the focus ring whenever they have the focus; every other control only when the
/// keyboard moved the focus to it.
class HalvexStyle final : public QProxyStyle {
    Q_OBJECT

public:
    HalvexStyle();

    /// Makes this style, the kit's font and its keyboard focus handling the application's, once,
    /// before any window shows.
    static void install();

    QPalette standardPalette() const override;
    void polish(QPalette& palette) override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace halvex
