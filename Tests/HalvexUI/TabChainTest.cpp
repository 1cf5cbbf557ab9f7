// Tab walks a view's controls in the order they are seen, whatever order they were made in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimeEdit>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "HalvexUI/Views/KeyboardFocus.h"
#include "HalvexUI/Views/TabChain.h"

namespace halvex {
namespace {

/// A view whose buttons are made in an order other than the one they are seen in.
class ScrambledView {
public:
    explicit ScrambledView(bool follows = true) {
        KeyboardFocus::install();
        view.resize(300, 200);
        if (follows) TabChain::followLayout(view);
        // Made bottom first; two share the middle row, the right one made first.
        add("bottom", QRect(10, 150, 80, 20));
        add("middle right", QRect(150, 80, 80, 24));
        add("middle left", QRect(10, 82, 80, 20));
        add("top", QRect(10, 10, 80, 20));
        // A tall column beside all of them reads before the rows it stands beside.
        add("column", QRect(250, 5, 40, 190));
        auto* label = new QLabel(QStringLiteral("not a stop"), &view);
        label->setGeometry(10, 40, 80, 20);
        view.show();
        view.activateWindow();
        QApplication::setActiveWindow(&view);
    }

    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (QWidget* stop : TabChain::stops(const_cast<QWidget&>(view)))
            names.push_back(stop->objectName().toStdString());
        return names;
    }

    /// The names the focus visits, key by key, starting from the first stop.
    std::vector<std::string> walk(Qt::Key key, int presses) {
        buttons.at("top")->setFocus(Qt::OtherFocusReason);
        std::vector<std::string> visited;
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key,
                            key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            visited.push_back(QApplication::focusWidget()->objectName().toStdString());
        }
        return visited;
    }

    QWidget view;
    std::map<std::string, QPushButton*> buttons;

private:
    void add(const std::string& name, const QRect& box) {
        auto* button = new QPushButton(QString::fromStdString(name), &view);
        button->setObjectName(QString::fromStdString(name));
        button->setFocusPolicy(Qt::StrongFocus);
        button->setGeometry(box);
        buttons[name] = button;
    }
};

TEST(TabChain, StopsAreReadTopToBottomAndLeadingToTrailing) {
    ScrambledView scrambled;
    EXPECT_EQ(scrambled.order(),
              (std::vector<std::string>{"column", "top", "middle left", "middle right", "bottom"}));
}

TEST(TabChain, HiddenDisabledAndProxiedControlsAreNoStops) {
    ScrambledView scrambled;
    scrambled.buttons.at("middle left")->hide();
    scrambled.buttons.at("bottom")->setEnabled(false);
    scrambled.buttons.at("column")->setFocusProxy(scrambled.buttons.at("top"));
    EXPECT_EQ(scrambled.order(), (std::vector<std::string>{"top", "middle right"}));
}

TEST(TabChain, TabAndBacktabFollowTheOrderRoundTheEnds) {
    ScrambledView scrambled;
    EXPECT_EQ(scrambled.walk(Qt::Key_Tab, 5),
              (std::vector<std::string>{"middle left", "middle right", "bottom", "column", "top"}));
    EXPECT_EQ(scrambled.walk(Qt::Key_Backtab, 2), (std::vector<std::string>{"column", "bottom"}));
}

TEST(TabChain, TheKeysMoveTheFocusAsTheKeyboardDoes) {
    ScrambledView scrambled;
    scrambled.walk(Qt::Key_Tab, 1);
    EXPECT_TRUE(KeyboardFocus::shown(*scrambled.buttons.at("middle left")));
}

/// A view with a scroll area `left` points from its leading edge, whose content is taller
/// than it: a control near its top and one far down.
struct ScrollingView {
    QWidget view;
    QScrollArea* scroll = new QScrollArea(&view);
    QWidget* content = new QWidget;
    QPushButton* first = new QPushButton(QStringLiteral("first"), content);
    QPushButton* far = new QPushButton(QStringLiteral("far"), content);

    explicit ScrollingView(int left = 0) {
        KeyboardFocus::install();
        TabChain::followLayout(view);
        view.resize(left + 200, 100);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setGeometry(left, 0, 200, 100);
        content->resize(180, 600);
        first->setGeometry(0, 10, 80, 20);
        far->setGeometry(0, 500, 80, 20);
        scroll->setWidget(content);
    }
    void show() {
        view.show();
        QApplication::setActiveWindow(&view);
    }
};

TEST(TabChain, AControlScrolledOutOfSightIsBroughtIntoIt) {
    ScrollingView scrolling;
    scrolling.show();
    scrolling.first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(scrolling.first, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), scrolling.far);
    const QWidget* viewport = scrolling.scroll->viewport();
    EXPECT_TRUE(
        viewport->rect().intersects(QRect(scrolling.far->mapTo(viewport, QPoint()), scrolling.far->size())));
}

TEST(TabChain, ScrollingKeepsTheOrderOfAColumnBesideAScrolledPane) {
    // A sidebar on the left, and a pane scrolled down past its first control on the right.
    ScrollingView scrolling(100);
    auto* sidebar = new QPushButton(QStringLiteral("sidebar"), &scrolling.view);
    sidebar->setGeometry(0, 0, 90, 100);
    scrolling.show();
    scrolling.scroll->ensureWidgetVisible(scrolling.far);
    ASSERT_LT(scrolling.first->mapTo(&scrolling.view, QPoint()).y(), 0)
        << "the first control is out of sight";
    EXPECT_EQ(TabChain::stops(scrolling.view),
              (std::vector<QWidget*>{sidebar, scrolling.first, scrolling.far}));
    // From the pane's last control, round to the sidebar.
    scrolling.far->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(scrolling.far, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sidebar);
}

TEST(TabChain, ATimeBoxTakesTabFromItsHoursToItsMinutesFirst) {
    ScrambledView scrambled;
    auto* box = new QTimeEdit(&scrambled.view);
    box->setDisplayFormat(QStringLiteral("HH:mm"));
    box->setGeometry(100, 10, 80, 20);
    box->show();
    box->setFocus(Qt::TabFocusReason);
    box->setCurrentSectionIndex(0);
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->currentSectionIndex(), 1);
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), scrambled.buttons.at("middle left"));
}

TEST(TabChain, AViewThatDoesNotFollowItsLayoutKeepsQtsOrder) {
    ScrambledView scrambled(false);
    // Qt's chain is the order the buttons were made in: bottom, middle right, …
    scrambled.buttons.at("bottom")->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(scrambled.buttons.at("bottom"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), scrambled.buttons.at("middle right"));
}

}  // namespace
}  // namespace halvex
