// The standard controls as the application style draws them: fields, drop-down lists, time
// boxes, sliders, check boxes, scroll bars and a splitter, at rest, focused and disabled;
// and the windows they open: a menu, a drop-down list's popup and a tooltip.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTimeEdit>
#include <QToolTip>
#include <functional>

#include "Examples/Screens/Pictures.h"
#include "Examples/Screens/Sheet.h"
#include "HalvexUI/Drawing/Palette.h"

namespace halvex {
namespace {

// The list comes back without a parent, so the caller must hand it to something that takes it
// over; popupPicture() does so by adding it to its window's layout.
QComboBox* dropDown(bool enabled = true) {
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Never"), QStringLiteral("Below 20%"), QStringLiteral("On battery")});
    // The middle entry is current, so an open popup has one choice above the current one and one
    // below it.
    combo->setCurrentIndex(1);
    combo->setEnabled(enabled);
    return combo;
}

// A horizontal slider over 30 to 55. An invalid `tint`, the default, leaves the palette's
// highlight alone, so the orange slider is the one that differs in colour.
QSlider* slider(int value, bool enabled = true, const QColor& tint = QColor()) {
    auto* control = new QSlider(Qt::Horizontal);
    // QSlider clamps its value into the range: 38 rests at (38 - 30) / (55 - 30) = 32% of the way,
    // and a value of 60 would end at 55.
    control->setRange(30, 55);
    control->setValue(value);
    control->setEnabled(enabled);
    control->setFixedWidth(140);
    if (tint.isValid()) {
        // palette() gives a const reference, so a copy is changed and set back; the roles other
        // than Highlight keep their colours.
        QPalette palette = control->palette();
        palette.setColor(QPalette::Highlight, tint);
        control->setPalette(palette);
    }
    return control;
}

QTimeEdit* timeBox(bool enabled = true) {
    auto* box = new QTimeEdit(QTime(22, 30));
    // A fixed format keeps the picture the same under any locale; the default one follows the
    // system and may show 10:30 PM.
    box->setDisplayFormat(QStringLiteral("HH:mm"));
    box->setEnabled(enabled);
    return box;
}

// The placeholder is set on each field but shows while the text is empty, so passing QString() is
// how controlsSheet() gets its placeholder example.
QLineEdit* lineEdit(const QString& text, bool enabled = true) {
    auto* edit = new QLineEdit(text);
    edit->setPlaceholderText(QStringLiteral("Rule name"));
    edit->setEnabled(enabled);
    edit->setFixedWidth(140);
    return edit;
}

QCheckBox* checkBox(const QString& text, Qt::CheckState state, bool enabled = true) {
    auto* box = new QCheckBox(text);
    // Only the mixed box gets a third state; the others stay two-state, as an ordinary check box
    // is.
    box->setTristate(state == Qt::PartiallyChecked);
    box->setCheckState(state);
    box->setEnabled(enabled);
    return box;
}

// Builds the sheet row by row, from top to bottom, and grabs it once the last row is in. Controls
// at rest go through inRow() as finished widgets, focused ones through focusedRow() as functions
// that make them.
QImage controlsSheet(Appearance appearance) {
    Sheet sheet(appearance, 560);
    sheet.add("Line edits: placeholder, text, disabled",
              inRow({lineEdit(QString()), lineEdit(QStringLiteral("Video calls")),
                     lineEdit(QStringLiteral("Disabled"), false)}));
    sheet.add("Drop-down lists and time boxes: at rest, disabled",
              inRow({dropDown(), dropDown(false), timeBox(), timeBox(false)}));
    sheet.add("Sliders: accent, heat tint, disabled",
              inRow({slider(38), slider(45, true, Palette::orange()), slider(50, false)}));
    sheet.add(
        "Check boxes: off, on, mixed, disabled",
        inRow({checkBox(QStringLiteral("Off"), Qt::Unchecked), checkBox(QStringLiteral("On"), Qt::Checked),
               checkBox(QStringLiteral("Mixed"), Qt::PartiallyChecked),
               checkBox(QStringLiteral("Off"), Qt::Unchecked, false),
               checkBox(QStringLiteral("On"), Qt::Checked, false)}));
    // Only one widget at a time holds the keyboard focus, so these can't simply stand side by side
    // as live controls, the way inRow() takes them.
    sheet.add("Focused: line edit, drop-down list, time box",
              focusedRow(appearance, {[] { return lineEdit(QStringLiteral("Video calls")); },
                                      [] { return dropDown(); }, [] { return timeBox(); }}));
    sheet.add(
        "Focused: slider, check box",
        focusedRow(appearance, {[] { return slider(42); },
                                [] { return checkBox(QStringLiteral("Don't ask again"), Qt::Checked); }}));
    auto* horizontal = new QScrollBar(Qt::Horizontal);
    horizontal->setRange(0, 100);
    // By Qt's convention the handle's share of the groove is pageStep / (maximum - minimum +
    // pageStep): here 40 / 140, about 29%. The vertical bar's 60 / 160 gives 37.5%, and its value
    // stays at 0, so its handle rests at the start.
    horizontal->setPageStep(40);
    horizontal->setValue(30);
    horizontal->setFixedWidth(200);
    auto* vertical = new QScrollBar(Qt::Vertical);
    vertical->setRange(0, 100);
    vertical->setPageStep(60);
    vertical->setFixedHeight(80);
    sheet.add("Scroll bars", inRow({horizontal, vertical}));
    auto* splitter = new QSplitter(Qt::Horizontal);
    for (const char* side : {"Sidebar", "Detail"}) {
        auto* label = new QLabel(QString::fromLatin1(side));
        label->setAlignment(Qt::AlignCenter);
        // The labels are the splitter's only content, so their minimum height is what keeps the
        // handle between them long enough to see.
        label->setMinimumHeight(40);
        splitter->addWidget(label);
    }
    sheet.add("A splitter between a sidebar and a detail", splitter);
    return sheet.grab();
}

// Opens a real menu with an enabled, a disabled, a checked, a submenu and a shortcut item. The
// menu lives on the stack and owns its actions and the submenu, so they all go when the function
// returns.
QImage menuPicture(Appearance appearance) {
    QMenu menu;
    // The menu has no parent to take colours from, so it gets the appearance's palette itself.
    menu.setPalette(paletteFor(appearance));
    menu.addAction(QStringLiteral("Settings…"));
    menu.addAction(QStringLiteral("Checking for Updates…"))->setEnabled(false);
    QAction* checked = menu.addAction(QStringLiteral("Show percentage"));
    checked->setCheckable(true);
    checked->setChecked(true);
    // addMenu() returns the submenu, and the action goes into that. The submenu stays closed; the
    // picture shows just its entry in the parent menu.
    menu.addMenu(QStringLiteral("Charge limit"))->addAction(QStringLiteral("80%"));
    menu.addSeparator();
    QAction* quit = menu.addAction(QStringLiteral("Quit Halvex"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // popup() returns at once. exec() would run its own event loop until the menu closed, and the
    // picture would not be reached.
    menu.popup(QPoint(40, 40));
    // The highlighted item under the pointer.
    menu.setActiveAction(menu.actions().front());
    QCoreApplication::processEvents();
    const QImage image = pictureOf(menu);
    menu.hide();
    return image;
}

QImage popupPicture(Appearance appearance) {
    QWidget window;
    window.setPalette(paletteFor(appearance));
    auto* layout = new QHBoxLayout(&window);
    QComboBox* combo = dropDown();
    layout->addWidget(combo);
    window.show();
    combo->showPopup();
    QCoreApplication::processEvents();
    // The list view sits inside a popup window of its own; window() climbs from the view to that
    // window, so the picture takes in the popup's frame and not just the rows.
    QWidget* popup = combo->view()->window();
    const QImage image = pictureOf(*popup);
    combo->hidePopup();
    return image;
}

QImage tooltipPicture(Appearance appearance) {
    QWidget window;
    window.setPalette(paletteFor(appearance));
    window.resize(200, 60);
    window.show();
    // The window's own show events are spent here, before the tip opens, because none may be
    // processed between showText() and the picture.
    QCoreApplication::processEvents();
    // Grabbed at once: the window system's next events (the window's activation) close a tooltip.
    QToolTip::showText(window.mapToGlobal(QPoint(10, 10)),
                       QStringLiteral("The efficiency cores can't be left again on this system."), &window);
    QImage image;
    // QToolTip gives no access to the widget it shows, so the tip is found among the top-level
    // widgets by its window type. If none is visible, `image` stays null and is returned so.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowType() == Qt::ToolTip && top->isVisible()) image = pictureOf(*top);
    }
    QToolTip::hideText();
    QCoreApplication::processEvents();
    return image;
}

}  // namespace

// Saves four pictures for each of the two appearances, eight in all. The suffix keeps the light
// and the dark picture of one subject under different names.
void controlScreens(Pictures& pictures) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString suffix = QLatin1Char('-') + appearanceName(appearance);
        pictures.save(controlsSheet(appearance), QStringLiteral("controls") + suffix);
        pictures.save(menuPicture(appearance), QStringLiteral("controls-menu") + suffix);
        pictures.save(popupPicture(appearance), QStringLiteral("controls-drop-down-popup") + suffix);
        pictures.save(tooltipPicture(appearance), QStringLiteral("controls-tooltip") + suffix);
    }
}

}  // namespace halvex
