// The markup functions on a long song book text: 200 KB with a tag every 20 characters.
#include "core/models/markup/markup.h"

#include <benchmark/benchmark.h>

namespace {

// Gives the three benchmarks the same source text, built on the first call and handed out
// afterwards as an implicitly shared copy. Each benchmark prepares its input before its loop, so
// only the markup call itself is timed.
QString taggedText()
{
    static const QString text = [] {
        const QString tags[] = {QStringLiteral("<b>"), QStringLiteral("</b>"), QStringLiteral("<i>"),
            QStringLiteral("</i>"), QStringLiteral("<s1500>"), QStringLiteral("</s>"), QStringLiteral("<c#FF8000>"),
            QStringLiteral("</c>")};
        QString out;
        int k = 0;
        // The size counts UTF-16 units, tags included. Eight rounds add 160 of text and 39 of
        // tags, so the loop ends at 204,818, just after a closing tag, with no tag left open.
        while (out.size() < 200 * 1024) {
            out += QStringLiteral("Gloire à Dieu, Alléluia!").left(20);
            out += tags[k++ % 8];
        }
        return out;
    }();
    return text;
}

void BM_parseMarkup(benchmark::State& state)
{
    const QString text = taggedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(sorel::parseMarkup(text));
    // A QString holds two bytes per UTF-16 unit.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_projectionMarkup(benchmark::State& state)
{
    const QString text = taggedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(sorel::projectionMarkup(text, true));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_markupFromStyled(benchmark::State& state)
{
    const sorel::StyledText styled = sorel::styledFromMarkup(taggedText());
    for (auto _ : state)
        benchmark::DoNotOptimize(sorel::markupFromStyled(styled.text, styled.styles));
    // The rate counts the styled text, not the tagged source.
    state.SetBytesProcessed(state.iterations() * styled.text.size() * 2);
}

} // namespace

BENCHMARK(BM_parseMarkup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_projectionMarkup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_markupFromStyled)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
