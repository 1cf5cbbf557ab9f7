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

TEST(TabChain, AControlScrolledOutOfSightIsBroughtIntoIt) {
    KeyboardFocus::install();
    QWidget view;
    TabChain::followLayout(view);
    view.resize(200, 100);
    auto* scroll = new QScrollArea(&view);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setGeometry(0, 0, 200, 100);
    auto* content = new QWidget;
    content->resize(180, 600);
    auto* first = new QPushButton(QStringLiteral("first"), content);
    first->setGeometry(0, 0, 80, 20);
    auto* far = new QPushButton(QStringLiteral("far"), content);
    far->setGeometry(0, 500, 80, 20);
    scroll->setWidget(content);
    view.show();
    QApplication::setActiveWindow(&view);
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), far);
    EXPECT_TRUE(
        scroll->viewport()->rect().intersects(QRect(far->mapTo(scroll->viewport(), QPoint()), far->size())));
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
