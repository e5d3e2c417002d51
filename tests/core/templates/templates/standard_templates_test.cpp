// Standard-template geometry from the projection settings, and the preview samples.
#include "core/models/templates/standard_templates.h"
#include "core/models/templates/template_fill.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Ids run std0, std1 and so on. The count sits behind a shared pointer, so copies of the returned
// generator continue one sequence, while each call to counter() starts again at 0. That lets the
// checks below name exact ids: the template draws std0 first, then its first element std1.
IdGenerator counter()
{
    auto n = std::make_shared<int>(0);
    return [n] { return QStringLiteral("std%1").arg((*n)++); };
}

TEST(StandardTemplates, ZonesFromMarginsAndTitle)
{
    StandardTemplateSettings s;
    s.marginPct = 0;
    const SlideTemplate bare = standardTemplate("bible", s, counter());
    ASSERT_EQ(bare.elements.size(), 1u);
    // The second point is the bottom right corner, not a size: with no margin the zone runs from y
    // = 8 to y = 1072 over the full width.
    EXPECT_EQ(bare.elements[0].rect, QRectF(QPointF(0, 8), QPointF(1920, 1072)));
    EXPECT_EQ(bare.id, "std0");
    EXPECT_EQ(bare.elements[0].id, "std1");
    EXPECT_EQ(bare.name, "Bible — Standard");

    s.marginPct = 5;
    s.showTitle = true;
    // With a 5 % margin the left edge is 5 % of 1920 = 96, and the zones stay 57.6 from top and
    // bottom. The title is 70 high with a gap of 12 to the main zone, so the main zone keeps a
    // height of 882.8 on either side: 1022.4 - 139.6 or 940.4 - 57.6.
    const struct { bool bottom; double titleTop, titleBottom, mainTop, mainBottom; } rows[] = {
        {false, 57.6, 127.6, 139.6, 1022.4}, {true, 952.4, 1022.4, 57.6, 940.4}};
    for (const auto& row : rows) {
        s.titleAtBottom = row.bottom;
        const SlideTemplate t = standardTemplate("cantiques", s, counter());
        ASSERT_EQ(t.elements.size(), 2u);
        // The main zone stays element 0 and the title element 1 even when the title is drawn above
        // it.
        const QRectF main = t.elements[0].rect, title = t.elements[1].rect;
        EXPECT_NEAR(main.left(), 96, 1e-9);
        EXPECT_NEAR(main.top(), row.mainTop, 1e-9);
        EXPECT_NEAR(main.bottom(), row.mainBottom, 1e-9);
        EXPECT_NEAR(title.top(), row.titleTop, 1e-9);
        EXPECT_NEAR(title.bottom(), row.titleBottom, 1e-9);
        EXPECT_EQ(t.elements[1].text, "{titre}");
    }
}

TEST(StandardTemplates, TextsSizesAndSplits)
{
    StandardTemplateSettings s;
    s.showTitle = true;
    s.size = 60;
    s.maxVerses = 0;
    s.sermonSentences = 3;
    s.verseNumbers = true;
    s.textColor = 0xFF102030;
    const SlideTemplate bible = standardTemplate("bible", s, counter());
    // The title's size is no fixed share of the text size: 60 gives 40, 100 gives 50.
    EXPECT_EQ(bible.elements[1].size, 40);
    EXPECT_EQ(bible.elements[1].text, "{bible.reference}");
    // The title keeps the text's red, green and blue, with alpha 0xCC, 80 % of 0xFF.
    EXPECT_EQ(bible.elements[1].color, 0xCC102030u);
    // A maxVerses of 0 still gives a split of 1.
    EXPECT_EQ(bible.elements[0].split, 1);
    EXPECT_TRUE(bible.elements[0].verseNumbers);
    EXPECT_EQ(bible.category, "bible");
    s.size = 100;
    EXPECT_EQ(standardTemplate("bible", s, counter()).elements[1].size, 50);
    // These layers share the sermon text, but only citations takes its split from sermonSentences.
    // Verse numbers stay off although the setting is on.
    for (const char* layer : {"citations", "web", "fond", "annonces"}) {
        const SlideTemplate t = standardTemplate(layer, s, counter());
        EXPECT_EQ(t.elements[0].text, "{sermons.texte}") << layer;
        EXPECT_EQ(t.elements[0].split, QString(layer) == "citations" ? 3 : 0) << layer;
        EXPECT_FALSE(t.elements[0].verseNumbers);
    }
    EXPECT_EQ(standardTemplate("agenda", s, counter()).elements[0].text, "{agendas.tous.texte}");
    EXPECT_EQ(standardTemplate("citations", s, counter()).name, "Citations — Standard");
}

TEST(StandardTemplates, AudioSpectrum)
{
    StandardTemplateSettings s;
    // The size is a percentage of the 1080 height, held between 5 and 100: 2 gives 54 and 150
    // gives 1080. Centred, 50 % is 540 high and starts at (1080 - 540) / 2 = 270.
    const struct { double size; SettingsVertical pos; double top, height; } rows[] = {
        {2, SettingsVertical::bottom, 1026, 54}, {150, SettingsVertical::top, 0, 1080},
        {50, SettingsVertical::center, 270, 540}};
    for (const auto& row : rows) {
        s.spectrumSize = row.size;
        s.spectrumPosition = row.pos;
        // The element is copied, since the template it comes from is gone at the end of the
        // statement.
        const TemplateElement e = standardAudioTemplate(s, counter()).elements.at(0);
        EXPECT_DOUBLE_EQ(e.rect.top(), row.top);
        EXPECT_DOUBLE_EQ(e.rect.height(), row.height);
    }
    s.spectrumOpacity = 150;
    const SlideTemplate audio = standardAudioTemplate(s, counter());
    // The opacity setting is a percentage too, and 150 is capped at 1.
    EXPECT_EQ(audio.elements[0].opacity, 1);
    EXPECT_EQ(audio.elements[0].spectrumStyle, "barres");
    EXPECT_EQ(audio.name, "Audio — Spectre");
}

TEST(SampleTemplateData, MainContentAndCountdown)
{
    for (const std::optional<QString>& layer : {std::optional<QString>(), std::optional<QString>("fond"),
             std::optional<QString>("annonces")})
        EXPECT_EQ(sampleTemplateData(layer).content->layer, "citations");
    EXPECT_EQ(sampleTemplateData(QStringLiteral("bible")).content->title, "Jean 3:16");
    // Read before the sample is built, so the target, 330 seconds ahead of a clock read later,
    // can't be nearer than 330,000 ms. Reading it afterwards could make the check fail by a few
    // milliseconds.
    const QDateTime before = QDateTime::currentDateTime();
    const TemplateData data = sampleTemplateData();
    EXPECT_FALSE(data.now);
    EXPECT_GE(before.msecsTo(*data.countdownTarget), 330000);
    EXPECT_TRUE(data.preview);
    EXPECT_EQ(data.contents.size(), 4);
    // Previews fill agenda placeholders of every kind.
    const QDateTime fixed(QDate(2026, 1, 4), QTime(9, 0));
    // With a given moment the countdown no longer depends on the clock, so the filled text can be
    // compared exactly as 05:30.
    const TemplateData sample = sampleTemplateData(std::nullopt, fixed);
    EXPECT_EQ(sample.now, fixed);
    EXPECT_EQ(fillTemplateText(QStringLiteral("{agendas.versets.titre_2} {annonces.compte} {cantiques.numero}"),
                  nullptr, &sample),
        "Prédication 05:30 12");
}

} // namespace
