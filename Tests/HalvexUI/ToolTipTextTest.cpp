/*
 * Checks that a tip given to `setToolTipText` reaches both the pointer and assistive software,
 * while the widget's own tooltip property stays empty. A table of widgets and tips is read back
 * through `toolTipText` and the accessibility interface. The second test sends tooltip events
 * straight to widgets and waits for `QToolTip` to show the expected text.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <memory>

#include "HalvexUI/Views/OutsideText.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/ToolTipText.h"

namespace halvex::test {
namespace {

// The marker text keeps a widget without an accessible element from passing as one with an empty
// description.
QString descriptionOf(QWidget& widget) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&widget);
    return element ? element->text(QAccessible::Description) : QStringLiteral("(no element)");
}

TEST(ToolTipTextTest, TheDescriptionIsTheTipAsPlainTextAndNoneWhereItRepeatsTheName) {
    struct Case {
        const char* name;
        // A factory and not a widget, so each widget is built only when its case runs; the loop
        // then owns it through a `unique_ptr`.
        std::function<QWidget*()> make;
        QString tip;
        QString description;
    };
    const std::vector<Case> cases{
        // Markup made from plain text: every space a non-breaking one.
        {"a button whose tip says more than its title",
         [] { return new QPushButton(QStringLiteral("Copy")); },
         Qt::convertFromPlainText(QStringLiteral("Copy this list as a Markdown table")),
         QStringLiteral("Copy this list as a Markdown table")},
        {"an icon button whose tip is its name",
         [] { return new IconButton(QStringLiteral("xmark"), QStringLiteral("Quit editor")); },
         Qt::convertFromPlainText(QStringLiteral("Quit editor")), QString()},
        {"a label whose tip is its whole text", [] { return new QLabel(QStringLiteral("Battery health")); },
         plainToolTip(QStringLiteral("Battery health")), QString()},
        {"a widget named otherwise, with a two-line tip",
         [] {
             // A bare widget has no text to be named by, so the name is set by hand. The tip
             // starts with that name but says more, so it is kept whole, with its line break
             // turned into a space.
             auto* widget = new QWidget;
             widget->setAccessibleName(QStringLiteral("Full charge"));
             return widget;
         },
         plainToolTip(QStringLiteral("Full charge\nCharge to 100% once")),
         QStringLiteral("Full charge Charge to 100% once")},
        {"a plain tip", [] { return new QPushButton(QStringLiteral("Limit")); },
         QStringLiteral("See every app in Energy use"), QStringLiteral("See every app in Energy use")},
        {"no tip", [] { return new QPushButton(QStringLiteral("Limit")); }, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> widget(c.make());
        // The tip must read back exactly as it was set, markup included; only the description is
        // reduced to plain text.
        setToolTipText(*widget, c.tip);
        EXPECT_EQ(toolTipText(*widget), c.tip);
        // Qt reads the widget's own tooltip as a description when it has none.
        EXPECT_TRUE(widget->toolTip().isEmpty());
        EXPECT_EQ(descriptionOf(*widget), c.description);
    }
}

TEST(ToolTipTextTest, APauseOverTheWidgetShowsItsTipAndOneWithoutLeavesItToItsParent) {
    QWidget window;
    window.resize(200, 100);
    setToolTipText(window, QStringLiteral("the window's"));
    auto* button = new QPushButton(QStringLiteral("Quit"), &window);
    const QString tip = Qt::convertFromPlainText(QStringLiteral("Quit editor"));
    setToolTipText(*button, tip);
    // This button gets no tip, so a pause over it has to bring up the window's.
    auto* bare = new QPushButton(QStringLiteral("Copy"), &window);
    bare->move(100, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto pauseOver = [](QWidget& widget) {
        // Sending the event directly skips the hover delay. Qt passes a tooltip event that a
        // widget doesn't accept on to its parent, which is how the bare button's pause reaches the
        // window.
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&widget, &event);
    };
    pauseOver(*button);
    // The text is compared as well as the visibility, because a tip from an earlier pause may
    // still be on screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == tip; }))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
    pauseOver(*bare);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == "the window's"; }))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
}

}  // namespace
}  // namespace halvex::test
