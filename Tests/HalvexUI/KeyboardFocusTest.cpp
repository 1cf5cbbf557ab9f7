// Where the keyboard is, as a user sees it: each control that takes the focus draws the
// kit's ring when the keyboard brought the focus there and none after a click, wherever the
// click lands, a ring that stands out from the window and from a control filled with the
// accent; the arrow keys never carry the focus off a button of the application's views, and
// move it along an alert's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "ControlKinds.h"
#include "EventLoopWait.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Drawing/ReadableTint.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Settings/EditableRowParts.h"
#include "HalvexUI/Settings/SidebarDelegate.h"
#include "HalvexUI/Settings/WeekdayButton.h"
#include "HalvexUI/Views/AlertLook.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/KeyboardFocus.h"
#include "HalvexUI/Views/NavRow.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/Stepper.h"
#include "HalvexUI/Views/TabChain.h"
#include "HalvexUI/Views/ToggleSwitch.h"
#include "Platform/Qt/QtAlertPresenter.h"

namespace halvex {
namespace {

using drawnControls::appearances;
using drawnControls::colourDistance;
using drawnControls::nameOf;

/// How many pixels of two pictures of one size differ.
int differing(const QImage& a, const QImage& b) {
    // Adding a bool counts one for a pixel whose distance exceeds 30, so slight differences in
    // shading are left out. The second picture is read by the size of the first, and a smaller one
    // would be read outside its edges.
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += colourDistance(a.pixelColor(x, y), b.pixelColor(x, y)) > 30;
    return count;
}

// The controls to try, each with a name for the failure message, a function that makes a new one,
// and the size to give it. The functions hand out widgets without a parent; Stage puts them into
// its window, which then deletes them. That is why a fresh control is made for each stage instead
// of sharing one.
std::vector<ControlKind> controlKinds() {
    return {
        {"switch, off", [] { return new ToggleSwitch(ToggleSwitch::Size::small, [](bool) {}); },
         QSize(32, 18)},
        {"switch, on",
         [] {
             auto* toggle = new ToggleSwitch(ToggleSwitch::Size::small, [](bool) {});
             toggle->setOn(true);
             return toggle;
         },
         QSize(32, 18)},
        {"prominent pill button",
         [] { return new PillButton(QStringLiteral("Install"), PillButton::Role::prominent); },
         QSize(70, 24)},
        {"bordered pill button",
         [] { return new PillButton(QStringLiteral("Copy"), PillButton::Role::bordered); }, QSize(60, 24)},
        {"navigation row",
         [] {
             // The empty second argument leaves the row without an action, as the test that uses
             // this list does not press it.
             return new NavRow(NavRow::Content{QStringLiteral("bolt.fill"), Palette::green(),
                                               QStringLiteral("Charge Limit"), QStringLiteral("80%")},
                               {});
         },
         QSize(260, 36)},
        {"stepper", [] { return new Stepper([](int) {}, 2); }, QSize(20, 24)},
        {"weekday", [] { return new WeekdayButton(QStringLiteral("M")); }, QSize(24, 24)},
        {"icon button", [] { return new IconButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy")); },
         QSize(26, 26)},
        {"trash button", [] { return trashButton(); }, QSize(26, 24)},
        {"drop-down list",
         [] {
             auto* list = new QComboBox;
             list->addItems({QStringLiteral("Below a level")});
             return list;
         },
         QSize(150, 26)},
        {"sidebar",
         [] {
             auto* list = new QListWidget;
             list->setFrameShape(QFrame::NoFrame);
             // A view does not take ownership of its delegate, so the list is also made its
             // parent.
             list->setItemDelegate(new SidebarDelegate(list));
             for (const char* title : {"General", "Charge Limit", "Power & Sleep"})
                 new QListWidgetItem(QString::fromLatin1(title), list);
             // A current row is set before the resting picture is taken. A list view without one
             // picks one as it takes the focus, and that could change the picture apart from the
             // ring.
             list->setCurrentRow(1);
             return list;
         },
         QSize(180, 100)},
    };
}

/// A window in `appearance` holding `control`, and a field elsewhere to take the focus away.
struct Stage {
    // Owns the whole stage: the two pointers below are children of this window and are deleted
    // with it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* control = nullptr;
    QLineEdit* elsewhere = nullptr;

    // The control sits 10 in from the left and top of a window 20 larger than itself, so a margin
    // of 10 runs round it, which the tests press on and read the background from. The field is a
    // single pixel in the corner, outside the control. Both get their parent before show(),
    // because a child added to a window already on screen stays hidden.
    Stage(Appearance appearance, const ControlKind& kind) {
        window->setPalette(paletteFor(appearance));
        window->setAutoFillBackground(true);
        control = kind.make();
        control->setParent(window.get());
        control->setGeometry(QRect(QPoint(10, 10), kind.size));
        elsewhere = new QLineEdit(window.get());
        elsewhere->setGeometry(0, 0, 1, 1);
        window->resize(kind.size + QSize(20, 20));
        window->show();
        // Keyboard focus needs an active window, and activation is only asked for here; the tests
        // wait until it has happened before they move the focus.
        window->activateWindow();
    }
    // Delivers pending events first, so that a focus or palette change made just before is in the
    // picture. The picture holds the control without the window round it.
    QImage picture() {
        processPostedEvents();
        return control->grab().toImage();
    }
};

// Every step is compared with the same resting picture, taken while the field has the focus. A
// ring has to change more pixels than the control is wide, capped at 60: more than 32 for a
// switch, more than 60 for the navigation row. Without a ring fewer than 3 pixels may differ,
// which forgives a stray one or two.
TEST(KeyboardFocus, EachControlShowsTheRingWhenTheKeyboardBroughtTheFocusAndNotAfterAClick) {
    for (const Appearance appearance : appearances) {
        for (const ControlKind& kind : controlKinds()) {
            SCOPED_TRACE(std::string(kind.name) + ", " + nameOf(appearance));
            Stage stage(appearance, kind);
            ASSERT_TRUE(QTest::qWaitForWindowActive(stage.window.get()));
            stage.elsewhere->setFocus(Qt::MouseFocusReason);
            const QImage resting = stage.picture();

            stage.control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(stage.control->hasFocus());
            const QImage byKeyboard = stage.picture();
            // The ring runs round the control: at least its two long sides.
            EXPECT_GT(differing(byKeyboard, resting), std::min(kind.size.width(), 60)) << "no ring after Tab";

            // A press beside it, on the window, which takes no focus: the focus stays, the ring goes.
            QTest::mouseClick(stage.window.get(), Qt::LeftButton, {},
                              QPoint(stage.window->width() - 3, stage.window->height() - 3));
            // The focus must still be here, or the ring could have gone simply because the control
            // lost it.
            ASSERT_TRUE(stage.control->hasFocus());
            EXPECT_LT(differing(stage.picture(), resting), 3) << "a ring after a press beside it";

            // A click elsewhere, then a click on the control: no ring.
            stage.elsewhere->setFocus(Qt::MouseFocusReason);
            // The focus is given with the mouse's reason instead of by a real click, which could
            // also operate the control, such as flipping a switch, and so change the picture.
            stage.control->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(stage.control->hasFocus());
            EXPECT_LT(differing(stage.picture(), resting), 3) << "a ring after a click";

            // A shortcut brings it back, and a focus the program moves keeps how the user last moved it.
            stage.elsewhere->setFocus(Qt::ShortcutFocusReason);
            // This reason alone says nothing about keyboard or mouse, so the ring can only come
            // from the shortcut move just before.
            stage.control->setFocus(Qt::OtherFocusReason);
            EXPECT_GT(differing(stage.picture(), resting), std::min(kind.size.width(), 60))
                << "no ring after a shortcut";
        }
    }
}

// A press inside the menu goes to the menu and not to the window that holds the button, yet it has
// to count as the user turning to the mouse.
TEST(KeyboardFocus, APressInAPopupTheWindowOpenedTakesTheRingOffTheWindowsControl) {
    auto* button = new PillButton(QStringLiteral("Copy"), PillButton::Role::bordered);
    // The function returns the button made above, so the test keeps its typed pointer while the
    // stage's window owns it. It therefore serves for one stage only.
    Stage stage(Appearance::light, ControlKind{"", [button] { return button; }, QSize(60, 24)});
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.window.get()));
    stage.elsewhere->setFocus(Qt::MouseFocusReason);
    const QImage resting = stage.picture();
    button->setFocus(Qt::TabFocusReason);
    // Proves that the ring was there, as its absence at the end would otherwise show nothing.
    ASSERT_TRUE(KeyboardFocus::shown(*button));

    // Although the button is its parent, the menu lives on the stack. It is declared after the
    // stage, so it is destroyed first and leaves its parent before the button is deleted.
    QMenu menu(button);
    menu.addAction(QStringLiteral("Copy diagnostics"));
    // popup() returns at once, whereas exec() would block until the menu closed and leave no room
    // for the press below.
    menu.popup(button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // On the menu's margin, beside its item: a press that chooses nothing.
    QTest::mousePress(&menu, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(&menu, Qt::LeftButton, {}, QPoint(1, 1));
    menu.close();
    processPostedEvents();
    // With the menu closed the focus is back on the button, so the missing ring comes from the
    // press and not from lost focus.
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_FALSE(KeyboardFocus::shown(*button));
    EXPECT_LT(differing(stage.picture(), resting), 3) << "a ring after a press in its popup";
}

// The focus stays put while the palette changes under it. Light comes round a second time to show
// that nothing from the dark painting is kept.
TEST(KeyboardFocus, TheRingTakesTheAppearanceItIsPaintedIn) {
    auto* button = new PillButton(QStringLiteral("Install"), PillButton::Role::prominent);
    Stage stage(Appearance::light, ControlKind{"", [button] { return button; }, QSize(70, 24)});
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.window.get()));
    stage.elsewhere->setFocus(Qt::MouseFocusReason);
    button->setFocus(Qt::TabFocusReason);
    for (const Appearance appearance : {Appearance::light, Appearance::dark, Appearance::light}) {
        SCOPED_TRACE(nameOf(appearance));
        stage.window->setPalette(paletteFor(appearance));
        const QImage picture = stage.picture();
        const ControlColors colors = ControlColors::of(paletteFor(appearance));
        // Along the top edge's middle: the ring's line, then its lining, then the pill's fill.
        EXPECT_LT(colourDistance(picture.pixelColor(picture.width() / 2, 0), colors.focus), 12);
        EXPECT_LT(colourDistance(picture.pixelColor(picture.width() / 2, 2), colors.focusLining), 12);
        EXPECT_LT(colourDistance(picture.pixelColor(picture.width() / 2, 6), fillUnderWhite(Palette::blue())),
                  12)
            << "the pill's fill";
    }
}

// The ring is drawn as two lines because one colour cannot stand out from everything: the outer
// line has to contrast with the window and with the lining, and the lining with an accent fill
// beneath it. The ratio is measured on drawn pixels, so it also covers blending.
TEST(KeyboardFocus, TheRingStandsAtThreeToOneAgainstTheWindowAndABlueFill) {
    struct Case {
        ControlKind kind;
        /// Filled with the accent, which the ring's lining must stand out from.
        bool blueFill;
    };
    const std::vector<Case> cases{
        {{"prominent pill button",
          [] { return new PillButton(QStringLiteral("Install"), PillButton::Role::prominent); },
          QSize(70, 24)},
         true},
        {{"chosen weekday",
          [] {
              auto* day = new WeekdayButton(QStringLiteral("M"));
              day->setSelected(true);
              return day;
          },
          QSize(WeekdayButton::side, WeekdayButton::side)},
         true},
        {{"bordered pill button",
          [] { return new PillButton(QStringLiteral("Copy"), PillButton::Role::bordered); }, QSize(60, 24)},
         false},
        {{"switch, off", [] { return new ToggleSwitch(ToggleSwitch::Size::small, [](bool) {}); },
          QSize(32, 18)},
         false},
    };
    for (const Appearance appearance : appearances) {
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(test.kind.name) + ", " + nameOf(appearance));
            Stage stage(appearance, test.kind);
            ASSERT_TRUE(QTest::qWaitForWindowActive(stage.window.get()));
            stage.elsewhere->setFocus(Qt::MouseFocusReason);
            const QImage resting = stage.picture();
            stage.control->setFocus(Qt::TabFocusReason);
            const QImage focused = stage.picture();
            // What surrounds the control: the window just above it, as drawn.
            processPostedEvents();
            const QImage window = stage.window->grab().toImage();
            // The control starts at 10 from the top, so row 5 is the middle of the margin above
            // it.
            const QColor outside = window.pixelColor(stage.control->geometry().center().x(), 5);

            // Down the middle of the top edge: the ring's line, its lining, then the control;
            // each line read at its own middle.
            const int x = focused.width() / 2;
            // The line takes the outer half of the ring's width and the lining the inner half, so
            // their middles lie at one and three quarters. A width of 4, for example, would give
            // rows 1 and 3.
            const int ringRow = static_cast<int>(ControlPaint::focusRingWidth / 4);
            const int liningRow = static_cast<int>(ControlPaint::focusRingWidth * 3 / 4);
            const QColor ring = focused.pixelColor(x, ringRow);
            const QColor lining = focused.pixelColor(x, liningRow);
            // The same pixel without the focus shows what the lining covers.
            const QColor under = resting.pixelColor(x, liningRow);
            EXPECT_GE(contrastRatio(ring, outside), 3.0) << "against the window";
            EXPECT_GE(contrastRatio(ring, lining), 3.0) << "against its lining";
            // The lining is measured against the control only where the accent fills it; for the
            // other controls the outer line's contrast is what counts. The fill is first confirmed
            // to be the accent, so that the ratio is not taken against some other colour.
            if (test.blueFill) {
                EXPECT_LT(colourDistance(under, fillUnderWhite(Palette::blue())), 12)
                    << "the fill under the lining";
                EXPECT_GE(contrastRatio(lining, under), 3.0) << "against the blue fill";
            }
        }
    }
}

// Paints the ring straight into an image, with no widget involved, to check the geometry alone.
TEST(KeyboardFocus, AnOutsetRingLeavesTheBoxItGoesRoundUntouched) {
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        const ControlColors colors = ControlColors::of(paletteFor(appearance));
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(colors.window);
        // A word's box, with the room a bare-text control keeps round it.
        const double pad = ControlPaint::textFocusPadding;
        // The box is the image less the padding on all four sides. With the ring pushed out by
        // that same padding, its outer edge falls on the image's border, which is why rows 0 and
        // 39 are read below.
        const QRectF words(pad, pad, 60 - 2 * pad, 40 - 2 * pad);
        QPainter painter(&image);
        ControlPaint::focusRing(painter, words, 4, colors, pad);
        // Painting has to be finished before the pixels are read.
        painter.end();
        EXPECT_LT(colourDistance(image.pixelColor(30, 0), colors.focus), 12) << "the ring's outer edge";
        EXPECT_LT(colourDistance(image.pixelColor(30, 39), colors.focus), 12);
        // Goes through the inside of the box pixel by pixel. The assertion ends the test at the
        // first touched one instead of reporting perhaps hundreds.
        for (int y = static_cast<int>(words.top()); y < static_cast<int>(words.bottom()); ++y) {
            for (int x = static_cast<int>(words.left()); x < static_cast<int>(words.right()); ++x)
                ASSERT_LT(colourDistance(image.pixelColor(x, y), colors.window), 6)
                    << "the ring touches the text at " << x << "," << y;
        }
    }
}

// Qt's own buttons pass the focus to a neighbour on an arrow key. The row mixes the kit's buttons
// with a plain QCheckBox, so the rule has to hold for buttons that do nothing about it themselves.
TEST(KeyboardFocus, ArrowKeysKeepTheFocusOnAButtonOfTheAppsViewsAndPressNothing) {
    QWidget window;
    // A view of the application's own, whose Tab follows its layout (a pane, the popover).
    TabChain::followLayout(window);
    auto* line = new QHBoxLayout(&window);
    // Counts both the controls' own callbacks and the clicked signal connected below, so a press
    // is noticed whichever way it is reported.
    int pressed = 0;
    std::vector<QAbstractButton*> buttons{
        new PillButton(QStringLiteral("Copy"), PillButton::Role::bordered),
        new ToggleSwitch(ToggleSwitch::Size::small, [&pressed](bool) { ++pressed; }),
        new NavRow(NavRow::Content{QStringLiteral("bolt.fill"), Palette::green(),
                                   QStringLiteral("Charge Limit"), std::nullopt},
                   [&pressed] { ++pressed; }),
        trashButton(),
        new QCheckBox(QStringLiteral("Don't ask again")),
    };
    for (QAbstractButton* button : buttons) {
        // The layout belongs to the window, so adding a button also makes the window its owner.
        line->addWidget(button);
        QObject::connect(button, &QAbstractButton::clicked, [&pressed] { ++pressed; });
    }
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (QAbstractButton* button : buttons) {
        SCOPED_TRACE(button->metaObject()->className());
        button->setFocus(Qt::TabFocusReason);
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right}) {
            // The key goes to whatever has the focus, as from a real keyboard. The check after it
            // runs for each arrow, so a move that a later arrow would undo is still caught.
            QTest::keyClick(QApplication::focusWidget(), key);
            processPostedEvents();
            EXPECT_EQ(QApplication::focusWidget(), button) << QKeySequence(key).toString().toStdString();
        }
    }
    EXPECT_EQ(pressed, 0);
}

// The opposite rule to the test above: in an alert the arrows must move the focus, while still
// choosing nothing.
TEST(KeyboardFocus, LeftAndRightMoveBetweenAnAlertsButtons) {
    QtAlertPresenter alerts(alertLook());
    std::vector<AlertAnswer> answers;
    alerts.present(Alert{"Install the helper?", "", {"Install", "Later", "Never"}, ""},
                   [&answers](AlertAnswer answer) { answers.push_back(answer); });
    // present() does not wait for an answer, so the open box can be taken and driven from here.
    ASSERT_EQ(alerts.openBoxes().size(), 1u);
    QMessageBox& box = *alerts.openBoxes()[0];
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    // Finds a button by its exact text, since a message box may lay its buttons out in an order
    // that depends on the platform. Gives null when no button matches.
    const auto titled = [&box](const char* title) -> QAbstractButton* {
        for (QAbstractButton* button : box.buttons())
            if (button->text() == QLatin1String(title)) return button;
        return nullptr;
    };
    QAbstractButton* later = titled("Later");
    ASSERT_NE(later, nullptr);
    ASSERT_NE(qobject_cast<PillButton*>(later), nullptr) << "the kit's own button";
    later->setFocus(Qt::TabFocusReason);
    // Each arrow leaves the button it came to: the focus walks the row both ways.
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Left}) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from, key);
        processPostedEvents();
        // Checks that the focus left its button and is still on one of the box's, not which one it
        // reached, so the test holds for any order of the row.
        EXPECT_NE(QApplication::focusWidget(), from) << QKeySequence(key).toString().toStdString();
        EXPECT_TRUE(box.buttons().contains(qobject_cast<QAbstractButton*>(QApplication::focusWidget())));
    }
    // An answer is recorded when a button is chosen, so an empty list shows that the arrows did
    // nothing but move the focus.
    EXPECT_TRUE(answers.empty()) << "an arrow pressed a button";
}

}  // namespace
}  // namespace halvex
