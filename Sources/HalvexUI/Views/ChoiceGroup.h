#pragma once

#include <QWidget>

namespace halvex {

/// Holds a set of choices of one kind (a chart's metrics) and is read by assistive tools as
/// a group named for what is chosen, so that a reader entering it says which choice it is
/// among before the choice the keys come to.
class ChoiceGroup final : public QWidget {
    Q_OBJECT

public:
    explicit ChoiceGroup(const QString& name, QWidget* parent = nullptr);
};

}  // namespace halvex
