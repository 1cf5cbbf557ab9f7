#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "Halvex/Energy/ProcessSort.h"
#include "Halvex/Energy/ProcessUsage.h"
#include "Halvex/Processes/ActiveLimit.h"
#include "HalvexUI/Views/StatefulButton.h"

namespace halvex {

class LimitBadge;
class QuickQuitButton;
class RunningApplications;

/// The one-line face of a process row: icon, name with its limit badge, the
/// figures under it, a bar scaled to the busiest row, the metric's value and the
/// chevron (or, in the memory list, the quick-quit button). A click opens or
/// closes the row, and so do Space and Return while it has the focus; assistive tools
/// know it by its process's name, as a button that says whether the row is open.
class ProcessRowHeader final : public QWidget, public StatefulButton {
    Q_OBJECT

public:
    struct Input {
        ProcessUsage process;
        double peak = 1;
        ProcessSort sort = ProcessSort::energy;
        std::optional<ActiveLimit> limit;
        bool expanded = false;
        /// Another row of the list has the same name (two shells).
        bool nameShared = false;
    };

    ProcessRowHeader(const RunningApplications& applications, std::function<void()> toggle,
                     QWidget* parent = nullptr);

    void setInput(Input input);
    const Input& input() const { return input_; }
    /// A refusal told in place of the figures under the name (red); empty for the figures.
    void setRefusal(const QString& refusal);
    /// The line under the name: the refusal while there is one, else the figures.
    QString subtitleText() const;
    bool hovering() const { return hovering_; }
    /// The header moved while the pointer stayed (the list re-sorted under it): once the
    /// pointer is no longer over it, the header has been left.
    void followPointer();

    LimitBadge* badge() const { return badge_; }
    QuickQuitButton* quickQuit() const { return quickQuit_; }
    /// The bar's width for a metric value against the busiest row's: 3 to 34 points.
    static double barWidth(double value, double peak);

    Trait accessibleTrait() const override { return Trait::disclosure; }
    bool accessibleOn() const override { return input_.expanded; }
    void accessiblePress() override;
    /// The figures (or the refusal) as assistive tools read them beside the name.
    QString liveDescription() const override { return description_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    /// Takes the figures now shown for the description; tells assistive tools of a change
    /// only while the row has the focus, where a reader speaks it: every row's figures change
    /// with each sample, and telling them all would flood the reader.
    void updateDescription();
    void placeChildren();
    /// Where the name and subtitle column ends.
    double columnRight() const;
    double valueWidth() const;
    /// The slot at the trailing end: the chevron's, or the quick-quit button's as it is now.
    double trailingWidth() const;

    const RunningApplications& applications_;
    std::function<void()> toggle_;
    Input input_;
    bool hovering_ = false;
    QString refusal_;
    QString description_;
    LimitBadge* badge_;
    QuickQuitButton* quickQuit_;
};

}  // namespace halvex
