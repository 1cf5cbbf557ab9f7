/*
 * Puts UTF-8 text on Qt's clipboard or empties it; while Qt gives no clipboard, both calls do
 * nothing.
 */
#include "Platform/Qt/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace halvex {

void QtPasteboard::clearContents() {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->clear();
}

void QtPasteboard::setString(const std::string& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

}  // namespace halvex
