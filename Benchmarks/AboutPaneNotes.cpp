// The About pane's cost with an offered update's notes at their bound (16 KiB), as the
// check keeps them from an answer of a mebibyte: one word without a space, ordinary words,
// one letter with thousands of combining marks, every letter with forty marks, and
// zero-width spaces. Two figures for each kind:
//   layout:  other notes of the same kind are set, the pane settles (its posted events,
//            the layout among them, are processed) and is painted once; goal under 100 ms.
//   repaint: the settled pane is painted again with nothing changed; goal under 16 ms.
// A line of notes is measured beside them, so that what the notes themselves cost is the
// difference. Runs offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <utility>

#include "Halvex/Model/AppModel.h"
#include "Halvex/Updater/UpdateInfoJson.h"
#include "HalvexUI/Drawing/Appearance.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/Settings/AboutPane.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Support/App/AppModelFixture.h"
#include "Support/App/ScriptedUpdater.h"

namespace halvex {
namespace {

/// The model over scripted services, and the About pane on a scripted updater in a window
/// of the settings window's detail width.
class Stage final : public test::AppModelFixture {
public:
    Stage() {
        model().start();
        settle();
        window.setPalette(paletteFor(Appearance::light));
        window.setFixedWidth(640);
        auto* layout = new QVBoxLayout(&window);
        pane = new AboutPane(model(), updater, notifications, [] { return true; });
        layout->addWidget(pane);
        window.show();
    }
    void TestBody() override {}

    /// Offers the update with `offer` and lets the pane settle: the refresh, its layout and a paint.
    void offer(const UpdateInfo& offer) {
        updater.available.set(offer);
        pane->refresh();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.grab());
    }

    test::ScriptedUpdater updater;
    NotificationCenter notifications{mainQueue};
    QWidget window;
    AboutPane* pane = nullptr;
};

/// The offer a check keeps from an answer whose notes are `notes`.
UpdateInfo offerWithNotes(const std::string& notes) {
    const auto info = decodeUpdateInfo(
        R"({"version": "2.2.0", "build": 60, "url": "https://u.test/a.zip", "size": 1, "sha256": "a",
            "signature": "b", "notes": ")" +
        notes + "\"}");
    return info.value_or(UpdateInfo{});
}

/// `unit` repeated past `length` bytes.
std::string repeated(const std::string& unit, std::size_t length) {
    std::string text;
    while (text.size() < length) text += unit;
    return text;
}

const std::string acute = "\u0301";

/// The kinds of notes, each made with `letter` so that two offers of one kind differ.
enum class Notes { oneWord, ordinaryWords, oneLetterMarks, marksOnEveryLetter, zeroWidth, oneLine };

std::string notesOf(Notes kind, char letter) {
    const std::string l(1, letter);
    constexpr std::size_t mebibyte = 1 << 20, bound = UpdateInfo::longestNotes;
    switch (kind) {
        case Notes::oneWord:
            return repeated(l, mebibyte);
        case Notes::ordinaryWords:
            return repeated(std::string(8, letter) + " ", mebibyte);
        case Notes::oneLetterMarks:
            return l + repeated(acute, 2 * bound);
        case Notes::marksOnEveryLetter:
            return repeated(l + repeated(acute, 80), 2 * bound);
        case Notes::zeroWidth:
            return l + repeated("\u200B", 2 * bound);
        case Notes::oneLine:
            return repeated(std::string(8, letter) + " ", 40);
    }
    return {};
}

/// Made in main, inside the application's life.
Stage* stage = nullptr;

void AboutPaneNotesLayout(benchmark::State& state, Notes kind) {
    // Two offers, told apart by their first letter, so every iteration lays the notes out anew.
    const UpdateInfo offers[2] = {offerWithNotes(notesOf(kind, 'w')), offerWithNotes(notesOf(kind, 'm'))};
    state.counters["notes_bytes"] = static_cast<double>(offers[0].notes.value_or("").size());
    int round = 0;
    for (auto _ : state) stage->offer(offers[round++ % 2]);
}

void AboutPaneNotesRepaint(benchmark::State& state, Notes kind) {
    const UpdateInfo offer = offerWithNotes(notesOf(kind, 'w'));
    state.counters["notes_bytes"] = static_cast<double>(offer.notes.value_or("").size());
    stage->offer(offer);
    for (auto _ : state) stage->window.repaint();
}

/// Both figures for every kind of notes, and for a line of notes to compare: what the
/// notes themselves cost is the difference.
void registerBenchmarks() {
    const std::pair<const char*, Notes> kinds[] = {
        {"one_word", Notes::oneWord},
        {"ordinary_words", Notes::ordinaryWords},
        {"one_letter_marks", Notes::oneLetterMarks},
        {"marks_on_every_letter", Notes::marksOnEveryLetter},
        {"zero_width_spaces", Notes::zeroWidth},
        {"one_line", Notes::oneLine},
    };
    for (const auto& [name, kind] : kinds) {
        benchmark::RegisterBenchmark(("AboutPaneNotes/layout/" + std::string(name)).c_str(),
                                     AboutPaneNotesLayout, kind)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("AboutPaneNotes/repaint/" + std::string(name)).c_str(),
                                     AboutPaneNotesRepaint, kind)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace
}  // namespace halvex

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    halvex::SystemFont::useAsApplicationFont();
    halvex::Stage stage;
    halvex::stage = &stage;
    halvex::registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
