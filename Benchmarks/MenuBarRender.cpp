// How long the status item's image takes to draw: one image per redraw of the
// menu bar, and nine (one per preset) each time the style picker is re-read.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "Halvex/MenuBar/MenuBarPreset.h"
#include "HalvexUI/Drawing/Srgb.h"
#include "HalvexUI/Drawing/SystemFont.h"
#include "HalvexUI/MenuBar/MenuBarRenderer.h"

namespace halvex {
namespace {

MenuBarReading charging() {
    MenuBarReading reading;
    reading.percent = 64;
    reading.state = MenuBarReading::State::charging;
    reading.pluggedIn = true;
    reading.watts = 23;
    reading.temperatureCelsius = 32;
    return reading;
}

void oneImage(benchmark::State& state, const char* id, double ratio) {
    const MenuBarConfig config = [id] {
        for (const auto& preset : MenuBarPreset::all()) {
            if (preset.id == id) return preset.config;
        }
        return MenuBarConfig{};
    }();
    const QColor foreground = grey(0.0, 0.85);
    for (auto _ : state)
        benchmark::DoNotOptimize(MenuBarRenderer::image(config, charging(), foreground, ratio));
}

void pickerPreviews(benchmark::State& state) {
    const QColor foreground = grey(1.0, 0.88);
    for (auto _ : state) {
        for (const auto& preset : MenuBarPreset::all()) {
            benchmark::DoNotOptimize(MenuBarRenderer::image(preset.config, charging(), foreground, 2));
        }
    }
}

BENCHMARK_CAPTURE(oneImage, classic_1x, "classic", 1.0);
BENCHMARK_CAPTURE(oneImage, classic_2x, "classic", 2.0);
BENCHMARK_CAPTURE(oneImage, dashboard_2x, "dashboard", 2.0);
BENCHMARK(pickerPreviews);

}  // namespace
}  // namespace halvex

int main(int argc, char** argv) {
    // Fonts need the application object; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    halvex::SystemFont::useAsApplicationFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
