#include "HalvexUI/Views/ChoiceGroup.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "HalvexUI/Views/AccessibleFactory.h"

namespace halvex {
namespace {

QAccessibleInterface* choiceGroupFactory(const QString&, QObject* object) {
    auto* group = qobject_cast<ChoiceGroup*>(object);
    // A plain widget reads as a filler, which readers pass by unsaid.
    return group ? new QAccessibleWidget(group, QAccessible::Grouping) : nullptr;
}

}  // namespace

ChoiceGroup::ChoiceGroup(const QString& name, QWidget* parent) : QWidget(parent) {
    installAccessibleFactoryOnce(choiceGroupFactory);
    setAccessibleName(name);
}

}  // namespace halvex
