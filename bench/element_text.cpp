// A template of ten text elements on a 1920 x 1080 output, fitted cold (every size searched) and with the
// window's fitted sizes cached; and the cache's bound after a thousand different texts. Runs on an off-screen GUI
// platform.
#include "core/models/rendering/element_text_layout.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace sorel;

namespace {

// Ten boxes of a title slide: a title, a subtitle, four captions, a reference, a clock, a footer and a long note.
std::vector<ElementTextInputs> tenTexts()
{
    const char* const texts[] = {"À toi la gloire, ô Ressuscité", "Cantique 34", "Strophe 1", "Strophe 2",
        "Refrain", "Fin", "Jean 3.16", "10:30", "Église de La Sorel · culte du dimanche",
        "Car Dieu a tant aimé le monde qu'il a donné son Fils unique, afin que quiconque croit en lui ne périsse "
        "point, mais qu'il ait la vie éternelle."};
    std::vector<ElementTextInputs> all;
    for (int i = 0; i < 10; ++i) {
        ElementTextInputs in;
        in.element = TemplateElement(QStringLiteral("t%1").arg(i), ElementType::text, QRectF(0, i * 100, 1900, 100));
        in.element.font = QStringLiteral("DejaVu Sans");
        in.element.size = i == 9 ? 120 : 90;
        in.element.fit = i % 2 ? TextFit::shrink : TextFit::both;
        in.text = QString::fromUtf8(texts[i]);
        in.scale = 1;
        in.box = QSizeF(i == 9 ? 1900 : 900, i == 9 ? 300 : 100);
        all.push_back(std::move(in));
    }
    return all;
}

void coldFit(benchmark::State& state)
{
    const auto texts = tenTexts();
    for (auto _ : state) {
        ElementTextFits fits;
        for (const ElementTextInputs& in : texts)
            benchmark::DoNotOptimize(ElementTextLayout(in, &fits).fontSize());
    }
}
BENCHMARK(coldFit)->Unit(benchmark::kMillisecond);

void cachedFit(benchmark::State& state)
{
    const auto texts = tenTexts();
    ElementTextFits fits;
    for (const ElementTextInputs& in : texts)
        ElementTextLayout(in, &fits);
    for (auto _ : state)
        for (const ElementTextInputs& in : texts)
            benchmark::DoNotOptimize(ElementTextLayout(in, &fits).fontSize());
}
BENCHMARK(cachedFit)->Unit(benchmark::kMillisecond);

// A thousand clock texts in turn: the cache never holds more than its bound.
void cacheBound(benchmark::State& state)
{
    ElementTextInputs in = tenTexts().front();
    std::size_t largest = 0;
    for (auto _ : state) {
        ElementTextFits fits;
        for (int i = 0; i < 1000; ++i) {
            in.text = QStringLiteral("10:%1").arg(i);
            ElementTextLayout(in, &fits);
            largest = std::max(largest, fits.size());
        }
    }
    state.counters["largest"] = double(largest);
    state.counters["bound"] = double(ElementTextFits::limit);
}
BENCHMARK(cacheBound)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
