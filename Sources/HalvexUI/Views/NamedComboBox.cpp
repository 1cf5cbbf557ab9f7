#include "HalvexUI/Views/NamedComboBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringList>

#include "HalvexUI/Views/AccessibleFactory.h"

namespace halvex {
namespace {

class NamedComboBoxInterface final : public QAccessibleWidget {
public:
    explicit NamedComboBoxInterface(NamedComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        const auto* box = static_cast<const NamedComboBox*>(widget());
        if (t == QAccessible::Value) return box->currentText();
        if (t == QAccessible::Name && box->accessibleName().isEmpty()) return box->currentText();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == showMenuAction()) {
            static_cast<NamedComboBox*>(widget())->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* namedComboBoxFactory(const QString&, QObject* object) {
    auto* box = qobject_cast<NamedComboBox*>(object);
    return box ? new NamedComboBoxInterface(box) : nullptr;
}

}  // namespace

NamedComboBox::NamedComboBox(QWidget* parent) : QComboBox(parent) {
    installAccessibleFactoryOnce(namedComboBoxFactory);
}

}  // namespace halvex
