// The About pane's drawing time with an offered update's notes at their bound (16 KiB),
// as the check keeps them from an answer of a mebibyte: one word without a space, and
// ordinary words. Each iteration sets other notes of the same kind and paints the whole
// pane (goal under 100 ms); a line of notes is measured beside them, so that what the notes
// themselves cost is the difference. Runs offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVBoxLayout>
#include <memory>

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

/// Made in main, inside the application's life.
Stage* stage = nullptr;

void AboutPaneNotes(benchmark::State& state, char first, char second, const std::string& gap,
                    std::size_t length) {
    // Two offers, told apart by their first letter, so every iteration lays the notes out anew.
    UpdateInfo offers[2];
    for (int i = 0; i < 2; ++i) {
        std::string notes;
        while (notes.size() < length) notes += std::string(8, i == 0 ? first : second) + gap;
        offers[i] = offerWithNotes(notes);
    }
    state.counters["notes_bytes"] = static_cast<double>(offers[0].notes.value_or("").size());
    int round = 0;
    for (auto _ : state) {
        stage->updater.available.set(offers[round++ % 2]);
        stage->pane->refresh();
        // A grab lays the window out and paints all of it.
        benchmark::DoNotOptimize(stage->window.grab());
    }
}
BENCHMARK_CAPTURE(AboutPaneNotes, one_word, 'w', 'm', "", 1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AboutPaneNotes, ordinary_words, 'w', 'm', " ", 1 << 20)->Unit(benchmark::kMillisecond);
// The pane with a line of notes, for comparison: what the notes themselves cost is the difference.
BENCHMARK_CAPTURE(AboutPaneNotes, one_line, 'w', 'm', " ", 40)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace halvex

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    halvex::SystemFont::useAsApplicationFont();
    halvex::Stage stage;
    halvex::stage = &stage;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
