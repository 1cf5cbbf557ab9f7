#pragma once

#include <QWidget>

#include "HalvexUI/Views/BatteryGlyph.h"

namespace halvex {

class TextLine;

/// The battery hero: the percentage in large figures, the two status lines, and
/// the battery glyph, on a card.
class HomeHero final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        int percentage = 0;
        QString headline;
        QString subline;
        BatteryGlyph::State glyph;
        bool operator==(const Content&) const = default;
    };

    explicit HomeHero(QWidget* parent = nullptr);

    void setContent(const Content& content);
    const Content& content() const { return content_; }

private:
    Content content_;
    TextLine* percent_;
    TextLine* headline_;
    TextLine* subline_;
    BatteryGlyph* glyph_;
};

}  // namespace halvex
