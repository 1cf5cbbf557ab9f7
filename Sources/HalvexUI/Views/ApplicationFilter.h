#pragma once

#include <QAbstractNativeEventFilter>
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

/// Installs the filter of the window system's own events that `make` makes, once however
/// often it is called, for the life of the process. Each place that calls it keeps one.
template <class Make>
void installNativeFilter(Make make) {
    static QAbstractNativeEventFilter* const filter = [&make] {
        QAbstractNativeEventFilter* made = make();
        qApp->installNativeEventFilter(made);
        return made;
    }();
    (void)filter;
}

}  // namespace halvex
