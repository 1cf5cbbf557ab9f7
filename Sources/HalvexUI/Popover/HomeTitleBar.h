#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "HalvexUI/Popover/HomeStatus.h"

class QMenu;

namespace halvex {

class Chip;

/// The round "…" button of the title bar; a click opens the menu it builds anew.
class MenuButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit MenuButton(std::function<QMenu*(QWidget* parent)> buildMenu, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(22, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QMenu*(QWidget*)> buildMenu_;
};

/// The home screen's title bar: the brand mark, "Halvex", the status chip when
/// there is one, and the menu button.
class HomeTitleBar final : public QWidget {
    Q_OBJECT

public:
    /// What the menu does and whether its update item is enabled.
    struct Actions {
        std::function<void()> openSettings;
        std::function<void()> checkForUpdates;
        std::function<void()> quit;
        /// True while a check runs.
        std::function<bool()> isChecking;
        /// The bundle carries a usable update-signing key (read each time the menu is built).
        std::function<bool()> canCheck;
    };

    explicit HomeTitleBar(Actions actions, QWidget* parent = nullptr);

    void setChip(const std::optional<HomeStatus::Chip>& chip);
    /// The menu as a click would show it now (the caller owns it).
    QMenu* buildMenu(QWidget* parent) const;
    const Chip* chip() const;
    bool chipShown() const;

private:
    void applyChip();

    Actions actions_;
    std::optional<HomeStatus::Chip> chipState_;
    Chip* chip_;
};

}  // namespace halvex
