/*
 * Builds the fixed head of a pane from its entry in the pane table: an icon tile on the left, and
 * the title above a wrapping summary on the right. Everything is set once in the constructor.
 */
#include "HalvexUI/Settings/PaneHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Popover/PlainLabel.h"
#include "HalvexUI/Settings/SettingsPaneInfo.h"
#include "HalvexUI/Views/IconTile.h"

namespace halvex {

PaneHeader::PaneHeader(SettingsPane pane, QWidget* parent) : QWidget(parent) {
    const SettingsPaneInfo info = paneInfo(pane);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(14);
    row->addWidget(new IconTile(info.icon, info.tint, 44), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = plainLabel(info.title, SystemFont::font(17, FontWeight::bold));
    summary_ = plainLabel(info.summary, SystemFont::font(12), QPalette::PlaceholderText);
    summary_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(summary_);
    // The stretch gives the texts all the width the tile leaves, so the summary wraps as late as
    // it can.
    row->addLayout(texts, 1);
}

}  // namespace halvex
