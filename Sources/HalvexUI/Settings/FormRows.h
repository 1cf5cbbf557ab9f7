#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "HalvexUI/Settings/SettingBinding.h"

class QLabel;
class QPushButton;

namespace halvex {

class ToggleSwitch;

/// A title, and beneath it an optional caption in the secondary style, as the
/// label of a form row.
class RowTitle final : public QWidget {
    Q_OBJECT

public:
    explicit RowTitle(const QString& title, const QString& caption = QString(), QWidget* parent = nullptr);

    QLabel& title() const { return *title_; }
    /// Null when the row has no caption.
    QLabel* caption() const { return caption_; }
    void setCaption(const QString& text);

private:
    QLabel* title_;
    QLabel* caption_ = nullptr;
};

/// A form row: its label on the leading side and `content` on the trailing side. Given
/// as a title, the label names the content for assistive tools.
class LabeledRow final : public QWidget {
    Q_OBJECT

public:
    LabeledRow(QWidget* label, QWidget* content, QWidget* parent = nullptr);
    LabeledRow(const QString& title, QWidget* content, QWidget* parent = nullptr);

    QWidget& label() const { return *label_; }
    QWidget& content() const { return *content_; }

private:
    QWidget* label_;
    QWidget* content_;
};

/// A row of a title and a plain-text value on the trailing side.
class ValueRow final : public QWidget {
    Q_OBJECT

public:
    explicit ValueRow(const QString& title, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QLabel& value() const { return *value_; }

private:
    QLabel* value_;
};

/// A switch row bound to a Bool of the model: `refresh` shows the bound value and
/// writes nothing; a click writes the opposite of the bound value through the binding.
class ToggleRow final : public QWidget {
    Q_OBJECT

public:
    ToggleRow(const QString& title, const QString& caption, SettingBinding<bool> binding,
              QWidget* parent = nullptr);
    ToggleRow(const QString& title, SettingBinding<bool> binding, QWidget* parent = nullptr)
        : ToggleRow(title, QString(), std::move(binding), parent) {}

    void refresh();
    ToggleSwitch& toggle() const { return *switch_; }
    RowTitle& titles() const { return *titles_; }
    bool isOn() const;

private:
    SettingBinding<bool> binding_;
    RowTitle* titles_;
    ToggleSwitch* switch_;
};

/// A pill button of the destructive role: its title in red.
QPushButton* destructiveButton(const QString& title);
/// A prominent pill button: white title on the accent colour.
QPushButton* prominentButton(const QString& title);
/// A bordered pill button, the windows' ordinary button.
QPushButton* borderedButton(const QString& title);

}  // namespace halvex
