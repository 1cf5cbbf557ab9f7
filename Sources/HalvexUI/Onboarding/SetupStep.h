#pragma once

#include <QWidget>

#include "HalvexUI/Onboarding/SetupChecklist.h"

class QLabel;
class QVBoxLayout;

namespace halvex {

/// The round badge of a checklist step: a green tick when done, the number on blue
/// when current, the number faint when waiting, a minus when skipped.
class StepBadge final : public QWidget {
    Q_OBJECT

public:
    explicit StepBadge(QWidget* parent = nullptr);
    void set(int number, SetupChecklist::StepStatus status);
    int number() const { return number_; }
    SetupChecklist::StepStatus status() const { return status_; }

    static void paint(QPainter& painter, const QRectF& circle, int number, SetupChecklist::StepStatus status,
                      const QColor& primary, const QColor& secondary);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int number_ = 1;
    SetupChecklist::StepStatus status_ = SetupChecklist::StepStatus::current;
};

/// One step of the checklist: its badge, its title and, unless it is waiting, its
/// content, on a rounded panel that is a little stronger while the step is current.
class SetupStep final : public QWidget {
    Q_OBJECT

public:
    SetupStep(const QString& title, QWidget* parent = nullptr);

    void set(int number, SetupChecklist::StepStatus status);
    /// Where the step's content goes (8 points apart).
    QVBoxLayout& content() const { return *contentLayout_; }
    StepBadge& badge() const { return *badge_; }
    QString title() const;
    bool contentShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StepBadge* badge_;
    QLabel* title_;
    QWidget* contentBox_;
    QVBoxLayout* contentLayout_;
    SetupChecklist::StepStatus status_ = SetupChecklist::StepStatus::current;
};

/// A check of the verify step: a filled green tick or an empty circle, and its text.
class CheckLine final : public QWidget {
    Q_OBJECT

public:
    explicit CheckLine(QWidget* parent = nullptr);
    void set(const SetupChecklist::Check& check);
    const SetupChecklist::Check& check() const { return check_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SetupChecklist::Check check_;
};

}  // namespace halvex
