#pragma once

#include <QWidget>

#include "Halvex/Settings/SettingsPane.h"

class QLabel;

namespace halvex {

/// The head of every pane: its icon on a 44-point tile in the pane's tint, its
/// title in bold and its summary in the secondary style.
class PaneHeader final : public QWidget {
    Q_OBJECT

public:
    explicit PaneHeader(SettingsPane pane, QWidget* parent = nullptr);

    QLabel& title() const { return *title_; }
    QLabel& summary() const { return *summary_; }

private:
    QLabel* title_;
    QLabel* summary_;
};

}  // namespace halvex
