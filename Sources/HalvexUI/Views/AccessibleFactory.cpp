/*
 * Remembers each factory's function pointer in a static set, so that Qt receives it only once.
 */
#include "HalvexUI/Views/AccessibleFactory.h"

#include <set>

namespace halvex {

void installAccessibleFactoryOnce(QAccessible::InterfaceFactory factory) {
    static std::set<QAccessible::InterfaceFactory> installed;
    if (installed.insert(factory).second) QAccessible::installFactory(factory);
}

}  // namespace halvex
