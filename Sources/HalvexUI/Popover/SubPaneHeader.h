#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace halvex {

class BackButton;

/// The sub-pane's header: the back control, the screen's title centred, and an
/// invisible counterweight to the back control that keeps the title centred.
class SubPaneHeader final : public QWidget {
    Q_OBJECT

public:
    explicit SubPaneHeader(std::function<void()> back, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    BackButton& backButton() const { return *back_; }
    QLabel& titleLabel() const { return *title_; }

private:
    BackButton* back_;
    QLabel* title_;
};

}  // namespace halvex
