#pragma once

#include <QComboBox>
#include <QString>

namespace halvex {

/// A drop-down list read by assistive tools by its accessible name, with its current entry
/// as its value. Without a name of its own to show, a plain QComboBox is read by its current
/// entry on Linux, so that two lists showing one entry read alike.
class NamedComboBox final : public QComboBox {
    Q_OBJECT

public:
    explicit NamedComboBox(QWidget* parent = nullptr);

    void showPopup() override;

private:
    /// Tells assistive tools that the keys are on the current entry of the open list.
    void announceCurrentEntry();

    /// Tells assistive tools that the entry shown changed from the one they were last told of.
    void announceEntry();

    QString announced_;
};

}  // namespace halvex
