#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <optional>

namespace halvex {

/// A section's footer: plain text at 11 points that wraps onto as many lines as it
/// needs and is never cut short; in `color`, else in the secondary colour.
class Footnote final : public QLabel {
    Q_OBJECT

public:
    explicit Footnote(const QString& text, std::optional<QColor> color = std::nullopt,
                      QWidget* parent = nullptr);
};

}  // namespace halvex
