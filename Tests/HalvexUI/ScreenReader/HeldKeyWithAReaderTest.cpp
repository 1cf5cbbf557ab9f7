// A key held down with a screen reader listening for keys, as a reader does: the registry
// asks the reader about every key before the application may handle it, and Qt's bridge
// hands the application a copy of the key once the reader has answered, or once it gave up
// waiting. Held for as long as a user holds it, a key is still one press; pressed twice,
// however close together, it is two.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Halvex/Energy/Confirmation.h"
#include "HalvexUI/Energy/ActionPill.h"
#include "HalvexUI/Energy/ProcessDetails.h"
#include "HalvexUI/Onboarding/TourButton.h"
#include "HalvexUI/Popover/ActionsPane.h"
#include "HalvexUI/Popover/PillMenuButton.h"
#include "HalvexUI/Views/PillButton.h"
#include "Platform/Process/ProcessTable.h"
#include "ScreenReaderFixture.h"
#include "Support/KeyListener.h"

namespace halvex::test {
namespace {

using Page = OnboardingTour::Page;
using std::chrono::milliseconds;

/// The server's repeats of a held key the tests wait for: at the X server's own delay and
/// rate, a key held about a second and a half, where a reader's copies first pressed again.
constexpr int heldRepeats = 20;
/// The keysym of the left Control key.
constexpr unsigned controlKey = 0xffe3;

/// The readers the keys are held under: one that answers the registry at once, and one busy
/// enough that Qt's bridge gives up waiting for the registry before it answers.
struct Reader {
    const char* name;
    milliseconds answerAfter;
};
const std::vector<Reader> readers{{"a reader that answers at once", milliseconds(0)},
                                  {"a reader that answers late", milliseconds(400)}};

class HeldKeyWithAReader : public ScreenReader {
protected:
    /// Registers `reader`'s key listener on the registry of the run.
    std::unique_ptr<KeyListener> listen(const Reader& reader) {
        const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (session == nullptr) {
            ADD_FAILURE() << "no session bus";
            return nullptr;
        }
        return std::make_unique<KeyListener>(session, reader.answerAfter);
    }
    /// Waits until the reader has been told of `presses` key presses: the keys went its way.
    void expectHeard(const KeyListener& listener, int presses) {
        EXPECT_TRUE(waitFor([&] { return listener.pressesHeard() >= presses; }))
            << "the reader heard " << listener.pressesHeard() << " presses, not " << presses;
    }
    /// The tour on its first page, its main button ("Continue") with the keys.
    OnboardingTour& tourOnFirstPage() {
        controller->openSetup(true);
        SetupWindow& window = *controller->setupWindow();
        EXPECT_TRUE(waitFor([&] { return window.isActiveWindow(); })) << "the tour never took the keyboard";
        OnboardingTour& tour = *window.onboarding().tour();
        tour.showPage(Page::menuBar);
        EXPECT_TRUE(reach(tour.mainButton()));
        return tour;
    }
    /// Lets the copies the bridge still holds come in, then the application answer.
    void letCopiesIn() { rest(1500); }
};

// Return held on the tour's Continue turns one page; pressed twice at once, two.
TEST_F(HeldKeyWithAReader, AHeldReturnTurnsOnePageAndTwoPressesAtOnceTurnTwo) {
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const auto listener = listen(reader);
        ASSERT_TRUE(listener);
        {
            OnboardingTour& tour = tourOnFirstPage();
            ASSERT_TRUE(hold(XInput::enter, heldRepeats)) << "the server did not repeat the key";
            expectHeard(*listener, 1);
            letCopiesIn();
            EXPECT_EQ(static_cast<int>(tour.currentPage()), static_cast<int>(Page::limit))
                << "a held Return did not turn exactly one page";
        }
        {
            OnboardingTour& tour = tourOnFirstPage();
            const int before = listener->pressesHeard();
            input->keyTwice(XInput::enter);
            expectHeard(*listener, before + 2);
            EXPECT_TRUE(waitFor([&] { return tour.currentPage() == Page::actions; }))
                << "two presses of Return did not turn two pages";
            letCopiesIn();
            EXPECT_EQ(static_cast<int>(tour.currentPage()), static_cast<int>(Page::actions));
        }
        closeWindow(*controller->setupWindow());
    }
}

// Space held on a process's Force arms the confirmation and never confirms it; pressed twice
// at once, it arms and confirms. Each reader's case forces a process of its own.
TEST_F(HeldKeyWithAReader, AHeldSpaceArmsForceAndTwoPressesAtOnceConfirm) {
    EnergyPane& pane = energyScreen(false);
    const std::vector<Pid> pids{200, 300};
    ASSERT_EQ(pids.size(), readers.size());
    for (std::size_t which = 0; which < readers.size(); ++which) {
        const Reader& reader = readers[which];
        SCOPED_TRACE(reader.name);
        const auto listener = listen(reader);
        ASSERT_TRUE(listener);
        // The row goes once its process is forced.
        const QPointer<ProcessRow> row = pane.row(pids[which]);
        ASSERT_TRUE(row);
        pane.toggle(pids[which]);
        finishRows();
        QAbstractButton& force = *row->details().forceButton();
        ASSERT_TRUE(waitFor([&] { return force.isVisible(); }));
        int presses = 0;
        const auto counted =
            QObject::connect(&force, &QAbstractButton::clicked, &force, [&presses] { ++presses; });
        ASSERT_TRUE(reach(force));
        ASSERT_TRUE(hold(' ', heldRepeats)) << "the server did not repeat the key";
        expectHeard(*listener, 1);
        letCopiesIn();
        EXPECT_EQ(presses, 1) << "a held Space pressed Force " << presses << " times";
        EXPECT_TRUE(row->confirmForce()) << "the held key got past the confirmation";
        clock->advance(Confirmation::window);
        ASSERT_TRUE(waitFor([&] { return !row->confirmForce(); })) << "the confirmation did not run out";

        presses = 0;
        const int before = listener->pressesHeard();
        input->keyTwice(' ');
        expectHeard(*listener, before + 2);
        EXPECT_TRUE(waitFor([&] { return presses == 2; }))
            << "two presses of Space pressed Force " << presses << " times";
        letCopiesIn();
        EXPECT_EQ(presses, 2);
        EXPECT_TRUE(!row || !row->confirmForce()) << "the second press did not confirm";
        if (row) QObject::disconnect(counted);
    }
}

// Return held on a menu's entry chooses it once: neither the menu nor the button that opened
// it, nor what takes its place, hears the repeats.
TEST_F(HeldKeyWithAReader, AHeldReturnChoosesAMenuEntryOnce) {
    hardware->engineSide.setReadingPercentage(65);
    publishReading(reading(65, true, true));
    auto* actions = qobject_cast<ActionsPane*>(openPopover(PopoverRoute::actions).view().subPane().screen());
    ASSERT_NE(actions, nullptr);
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const auto listener = listen(reader);
        ASSERT_TRUE(listener);
        ASSERT_TRUE(reach(actions->targetMenu()));
        press(' ');
        ASSERT_TRUE(waitFor([&] {
            return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
        })) << "Space opened no menu";
        const QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        int chosen = 0;
        const auto counted = QObject::connect(menu, &QMenu::triggered, menu, [&chosen] { ++chosen; });
        // Any press of a button of the screen from now on is a repeat's.
        int pressed = 0;
        std::vector<QMetaObject::Connection> presses;
        for (QAbstractButton* button : controller->popover()->findChildren<QAbstractButton*>())
            presses.push_back(QObject::connect(button, &QAbstractButton::clicked, [&pressed] { ++pressed; }));
        ASSERT_TRUE(hold(XInput::enter, heldRepeats)) << "the server did not repeat the key";
        letCopiesIn();
        QObject::disconnect(counted);
        for (const auto& connection : presses) QObject::disconnect(connection);
        EXPECT_EQ(chosen, 1) << "the entry was chosen " << chosen << " times";
        EXPECT_EQ(pressed, 0) << "the repeats pressed " << pressed << " buttons";
        EXPECT_EQ(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr)
            << "the repeats opened a menu";
        // What it started stops, for the next reader's case.
        if (actions->stopButton().isVisible()) {
            ASSERT_TRUE(reach(actions->stopButton()));
            press(' ');
            ASSERT_TRUE(waitFor([&] { return actions->targetMenu().isEnabled(); })) << "Stop did not stop";
        }
    }
}

// A text field still types a held key's repeats; a window's shortcut held there acts once.
TEST_F(HeldKeyWithAReader, AHeldKeyStillTypesInATextFieldAndAShortcutActsOnce) {
    const auto listener = listen(readers.back());
    ASSERT_TRUE(listener);
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    int shortcuts = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, [&shortcuts] { ++shortcuts; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitFor([&] { return window.isActiveWindow(); }));
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    ASSERT_TRUE(hold(' ', heldRepeats)) << "the server did not repeat the key";
    EXPECT_TRUE(waitFor([&] { return field->text().size() > heldRepeats; }))
        << "the field typed " << field->text().size() << " spaces";

    input->hold(controlKey);
    const bool repeated = hold('k', heldRepeats);
    input->release(controlKey);
    ASSERT_TRUE(repeated) << "the server did not repeat the key";
    EXPECT_TRUE(waitFor([&] { return shortcuts > 0; })) << "the shortcut did not act";
    letCopiesIn();
    EXPECT_EQ(shortcuts, 1) << "a held shortcut acted " << shortcuts << " times";
}

}  // namespace
}  // namespace halvex::test
