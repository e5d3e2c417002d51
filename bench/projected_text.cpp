// One frame of projected text on a 1920 x 1080 output: the whole of Psalm 119 in three language bands, laid out
// cold (font size searched) and with its fitted size cached; and the common slide, one verse at 86 px, painted
// with and without its shadow. Runs on an off-screen GUI platform.
#include "core/models/rendering/glyph_pictures.h"
#include "core/models/rendering/projected_text_layout.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace sorel;

namespace {

// The first stanza of the psalm in three public-domain translations, repeated to the psalm's 176 verses.
const char* const french[] = {
    "Heureux ceux qui sont intègres dans leur voie, Qui marchent selon la loi de l'Éternel!",
    "Heureux ceux qui gardent ses préceptes, Qui le cherchent de tout leur cœur,",
    "Qui ne commettent point d'iniquité, Et qui marchent dans ses voies!",
    "Tu as prescrit tes ordonnances, Pour qu'on les observe avec soin.",
    "Puissent mes actions être bien réglées, Afin que j'observe tes statuts!",
    "Alors je ne rougirai point, A la vue de tous tes commandements.",
    "Je te louerai dans la droiture de mon cœur, En apprenant les lois de ta justice.",
    "Je veux garder tes statuts: Ne m'abandonne pas entièrement!"};
const char* const english[] = {
    "Blessed are the undefiled in the way, who walk in the law of the LORD.",
    "Blessed are they that keep his testimonies, and that seek him with the whole heart.",
    "They also do no iniquity: they walk in his ways.",
    "Thou hast commanded us to keep thy precepts diligently.",
    "O that my ways were directed to keep thy statutes!",
    "Then shall I not be ashamed, when I have respect unto all thy commandments.",
    "I will praise thee with uprightness of heart, when I shall have learned thy righteous judgments.",
    "I will keep thy statutes: O forsake me not utterly."};
const char* const german[] = {
    "Wohl denen, die ohne Wandel leben, die im Gesetz des HERRN wandeln!",
    "Wohl denen, die seine Zeugnisse halten, die ihn von ganzem Herzen suchen!",
    "denn welche auf seinen Wegen wandeln, die tun kein Übles.",
    "Du hast geboten, fleißig zu halten deine Befehle.",
    "O daß mein Leben deine Rechte mit ganzem Ernst hielte!",
    "Wenn ich schaue allein auf deine Gebote, so werde ich nicht zu Schanden.",
    "Ich danke dir von rechtem Herzen, daß du mich lehrest die Rechte deiner Gerechtigkeit.",
    "Deine Rechte will ich halten; verlaß mich nicht ganz und gar!"};

QString psalm(const char* const (&stanza)[8])
{
    QStringList verses;
    for (int verse = 0; verse < 176; ++verse)
        verses << QStringLiteral("%1 %2").arg(verse + 1).arg(QString::fromUtf8(stanza[verse % 8]));
    return verses.join(u' ');
}

ProjectedTextInputs psalmFrame()
{
    ProjectedTextInputs in;
    in.content.layer = ProjectionLayer::bible;
    in.content.key = QStringLiteral("ps119");
    in.content.title = QStringLiteral("Psaume 119");
    in.content.bands = {ProjectedBand{QStringLiteral("fr"), psalm(french), false, {}, false},
        ProjectedBand{QStringLiteral("en"), psalm(english), false, {}, false},
        ProjectedBand{QStringLiteral("de"), psalm(german), false, {}, false}};
    in.size = QSizeF(1920, 1080);
    in.scale = 1;
    return in;
}

void coldLayout(benchmark::State& state)
{
    const ProjectedTextInputs in = psalmFrame();
    for (auto _ : state) {
        FittedSizes sizes;
        ProjectedTextLayout layout(in, sizes);
        benchmark::DoNotOptimize(layout.fontSize());
    }
}
BENCHMARK(coldLayout)->Unit(benchmark::kMillisecond);

void cachedLayout(benchmark::State& state)
{
    const ProjectedTextInputs in = psalmFrame();
    FittedSizes sizes;
    ProjectedTextLayout first(in, sizes);
    for (auto _ : state) {
        ProjectedTextLayout layout(in, sizes);
        benchmark::DoNotOptimize(layout.fontSize());
    }
}
BENCHMARK(cachedLayout)->Unit(benchmark::kMillisecond);

void cachedLayoutAndPaint(benchmark::State& state)
{
    const ProjectedTextInputs in = psalmFrame();
    FittedSizes sizes;
    ProjectedTextLayout first(in, sizes);
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ProjectedTextLayout layout(in, sizes);
        target.fill(Qt::black);
        QPainter painter(&target);
        layout.paint(painter);
    }
}
BENCHMARK(cachedLayoutAndPaint)->Unit(benchmark::kMillisecond);

// One verse at a fixed 86 px, the size of a typical fitted verse: above the raster engine's 64 px glyph cache.
// 0: no shadow; 1: shadow; 2: shadow, with the glyph pictures made again for every paint (a verse whose letters
// no earlier slide showed at that size and place).
void oneVersePaint(benchmark::State& state)
{
    ProjectedTextInputs in;
    in.content.layer = ProjectionLayer::bible;
    in.content.key = QStringLiteral("jn3.16");
    in.content.bands = {ProjectedBand{QStringLiteral("fr"),
        QStringLiteral("Car Dieu a tant aimé le monde qu'il a donné son Fils unique, afin que quiconque croit en lui "
                       "ne périsse point, mais qu'il ait la vie éternelle."),
        false, {}, false}};
    in.settings.showTitle = false;
    in.settings.autoSize = false;
    in.settings.size = 86;
    in.settings.shadow = state.range(0) != 0;
    const bool coldGlyphs = state.range(0) == 2;
    in.size = QSizeF(1920, 1080);
    FittedSizes sizes;
    const ProjectedTextLayout layout(in, sizes);
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    for (auto _ : state) {
        if (coldGlyphs) {
            state.PauseTiming();
            GlyphPictures::shared().clear();
            state.ResumeTiming();
        }
        QPainter painter(&target);
        layout.paint(painter);
    }
    state.SetLabel(coldGlyphs ? "ombre, glyphes neufs" : in.settings.shadow ? "ombre" : "sans ombre");
}
BENCHMARK(oneVersePaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The first slide of a song of twenty two-line couplets, with nothing cached: every slide is fitted to find the
// song's one size. The later slides find it in the cache.
void songFirstSlide(benchmark::State& state)
{
    ProjectedTextInputs in;
    in.content.layer = ProjectionLayer::cantiques;
    in.content.key = QStringLiteral("R:chant:0");
    in.content.scene = QStringLiteral("R:chant");
    for (int couplet = 0; couplet < 20; ++couplet)
        in.content.sceneTexts << QStringLiteral("Couplet %1, que ta grâce nous garde\nEt que ta paix demeure en nous")
                                     .arg(couplet + 1);
    in.content.bands = {ProjectedBand{QString(), in.content.sceneTexts.front(), false, {}, false}};
    in.settings.showTitle = false;
    in.size = QSizeF(1728, 972);
    for (auto _ : state) {
        FittedSizes sizes;
        ProjectedTextLayout layout(in, sizes);
        benchmark::DoNotOptimize(layout.fontSize());
    }
}
BENCHMARK(songFirstSlide)->Unit(benchmark::kMillisecond);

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
