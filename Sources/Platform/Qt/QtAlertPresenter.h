#pragma once

#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "Platform/Desktop/AlertPresenter.h"

class QMessageBox;
class QPushButton;

namespace halvex {

/// Alerts as application-modal message boxes that do not run an event loop of their
/// own. Every label, button and check box shows its text as plain text, links inert.
/// Boxes still open when the presenter goes are closed without an answer. The title
/// is bold; the application gives the icon and the buttons their look. The icon is drawn
/// in the box's palette, again whenever that changes (light to dark while a box is open).
class QtAlertPresenter final : public AlertPresenter {
public:
    struct Look {
        /// Makes the button with `title`; `primary` for the first one, the default.
        /// None: the widget style's own push buttons.
        std::function<QPushButton*(const QString& title, bool primary)> button;
        /// Draws the application's icon beside the texts in `palette` at `ratio` device pixels
        /// per point; none shows no icon.
        std::function<QPixmap(const QPalette& palette, double ratio)> icon;
    };

    explicit QtAlertPresenter(Look look = {}) : look_(std::move(look)) {}
    ~QtAlertPresenter() override;
    QtAlertPresenter(const QtAlertPresenter&) = delete;
    QtAlertPresenter& operator=(const QtAlertPresenter&) = delete;

    void activateApplication() override;
    void present(const Alert& alert, Completion completion) override;

    /// The boxes shown and not yet answered, oldest first.
    std::vector<QMessageBox*> openBoxes() const;

private:
    Look look_;
    std::vector<QPointer<QMessageBox>> boxes_;
};

}  // namespace halvex
