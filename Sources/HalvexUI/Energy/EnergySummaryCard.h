#pragma once

#include <QWidget>

#include "Halvex/Energy/EnergyTexts.h"

namespace halvex {

class Dot;
class LoadBar;
class TextLine;

/// The energy screen's first card: what every sampled process uses together, a
/// live dot, the share of the machine as a bar, and a caption that sets it in
/// proportion to what the Mac draws.
class EnergySummaryCard final : public QWidget {
    Q_OBJECT

public:
    explicit EnergySummaryCard(QWidget* parent = nullptr);

    void setSummary(const EnergySummary& summary, bool loaded);

    QString value() const;
    QString label() const;
    QString detail() const;
    /// Empty while there is no caption.
    QString caption() const;
    const Dot& liveDot() const { return *dot_; }
    const LoadBar& loadBar() const { return *bar_; }

private:
    TextLine* value_;
    TextLine* label_;
    Dot* dot_;
    TextLine* detail_;
    LoadBar* bar_;
    TextLine* caption_;
};

}  // namespace halvex
