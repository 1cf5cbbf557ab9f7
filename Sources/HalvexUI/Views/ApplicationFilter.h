#pragma once

#include <QApplication>

namespace halvex {

/// Installs one `Filter` (a QObject that filters events) on the application, once however
/// often it is called; the application owns it.
template <class Filter>
void installApplicationFilter() {
    static Filter* const filter = [] {
        auto* made = new Filter(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    (void)filter;
}

}  // namespace halvex
