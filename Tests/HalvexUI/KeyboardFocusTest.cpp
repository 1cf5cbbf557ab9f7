// Where the keyboard is, as a user sees it: each control that takes the focus draws the
// kit's ring when the keyboard brought the focus there and none when a click did, and the
// arrow keys never carry the focus off a button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "ControlKinds.h"
#include "EventLoopWait.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/Palette.h"
#include "HalvexUI/Settings/EditableRowParts.h"
#include "HalvexUI/Settings/SidebarDelegate.h"
#include "HalvexUI/Settings/WeekdayButton.h"
#include "HalvexUI/Views/ControlPaint.h"
#include "HalvexUI/Views/NavRow.h"
#include "HalvexUI/Views/PillButton.h"
#include "HalvexUI/Views/Stepper.h"
#include "HalvexUI/Views/ToggleSwitch.h"

namespace halvex {
namespace {

using drawnControls::appearances;
using drawnControls::colourDistance;
using drawnControls::nameOf;

/// How many pixels of two pictures of one size differ.
int differing(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += colourDistance(a.pixelColor(x, y), b.pixelColor(x, y)) > 30;
    return count;
}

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
             list->setItemDelegate(new SidebarDelegate(list));
             for (const char* title : {"General", "Charge Limit", "Power & Sleep"})
                 new QListWidgetItem(QString::fromLatin1(title), list);
             list->setCurrentRow(1);
             return list;
         },
         QSize(180, 100)},
    };
}

/// A window in `appearance` holding `control`, and a field elsewhere to take the focus away.
struct Stage {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* control = nullptr;
    QLineEdit* elsewhere = nullptr;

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
        window->activateWindow();
    }
    QImage picture() {
        processPostedEvents();
        return control->grab().toImage();
    }
};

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

            // A click elsewhere, then a click on the control: no ring.
            stage.elsewhere->setFocus(Qt::MouseFocusReason);
            stage.control->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(stage.control->hasFocus());
            EXPECT_LT(differing(stage.picture(), resting), 3) << "a ring after a click";

            // A shortcut brings it back, and a focus the program moves keeps how the user last moved it.
            stage.elsewhere->setFocus(Qt::ShortcutFocusReason);
            stage.control->setFocus(Qt::OtherFocusReason);
            EXPECT_GT(differing(stage.picture(), resting), std::min(kind.size.width(), 60))
                << "no ring after a shortcut";
        }
    }
}

TEST(KeyboardFocus, TheRingTakesTheAppearanceItIsPaintedIn) {
    // On a control filled with the accent, the ring's inner line of the window's colour is what shows.
    auto* button = new PillButton(QStringLiteral("Install"), PillButton::Role::prominent);
    Stage stage(Appearance::light, ControlKind{"", [button] { return button; }, QSize(70, 24)});
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.window.get()));
    stage.elsewhere->setFocus(Qt::MouseFocusReason);
    button->setFocus(Qt::TabFocusReason);
    for (const Appearance appearance : {Appearance::light, Appearance::dark, Appearance::light}) {
        SCOPED_TRACE(nameOf(appearance));
        stage.window->setPalette(paletteFor(appearance));
        const QImage picture = stage.picture();
        const QColor window = paletteFor(appearance).color(QPalette::Window);
        // The inner line lies two and a half points in, along the top edge's middle.
        EXPECT_LT(colourDistance(picture.pixelColor(picture.width() / 2, 2), window), 40);
        EXPECT_GT(colourDistance(picture.pixelColor(picture.width() / 2, 6), window), 120)
            << "the pill's fill";
    }
}

TEST(KeyboardFocus, TheRingPaintsTheAccentWithTheWindowsColourInside) {
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        const ControlColors colors = ControlColors::of(paletteFor(appearance));
        QImage image(40, 24, QImage::Format_ARGB32_Premultiplied);
        // A box filled with the accent: a ring of the accent alone would vanish on it.
        image.fill(colors.accent);
        QPainter painter(&image);
        ControlPaint::focusRing(painter, QRectF(0, 0, 40, 24), 6, colors);
        painter.end();
        EXPECT_LT(colourDistance(image.pixelColor(20, 2), colors.window), 40) << "the inner line";
        EXPECT_LT(colourDistance(image.pixelColor(20, 12), colors.accent), 10) << "the inside is left alone";
        EXPECT_LT(colourDistance(image.pixelColor(0, 0), colors.accent), 10) << "the corner stays outside";
    }
}

TEST(KeyboardFocus, ArrowKeysKeepTheFocusOnAButtonAndPressNothing) {
    QWidget window;
    auto* line = new QHBoxLayout(&window);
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
            QTest::keyClick(QApplication::focusWidget(), key);
            processPostedEvents();
            EXPECT_EQ(QApplication::focusWidget(), button) << QKeySequence(key).toString().toStdString();
        }
    }
    EXPECT_EQ(pressed, 0);
}

}  // namespace
}  // namespace halvex
