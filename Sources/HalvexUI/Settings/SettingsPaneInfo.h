#pragma once

#include <QColor>
#include <QString>
#include <span>

#include "Halvex/Settings/SettingsPane.h"

namespace halvex {

/// How a pane is shown in the sidebar and its header.
struct SettingsPaneInfo {
    QString title;
    /// A system symbol name.
    QString icon;
    QString summary;
    QColor tint;
};

SettingsPaneInfo paneInfo(SettingsPane pane);

/// One group of the sidebar: its header (empty for none) and its panes in order.
struct SidebarSection {
    QString header;
    std::span<const SettingsPane> panes;
};

/// The sidebar's sections, in order.
std::span<const SidebarSection> sidebarSections();

}  // namespace halvex
