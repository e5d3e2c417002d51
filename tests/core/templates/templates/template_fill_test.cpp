// Placeholder filling: layers, agenda kinds, announcements, and no second expansion of projected text.
#include "core/models/templates/template_fill.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Five past nine, so that {heure} shows its leading zero. The countdown targets below are offsets
// from this moment.
const QDateTime nine(QDate(2024, 4, 7), QTime(9, 5));

// A verse in two languages: the second band is what {langue2} reads, so content with a single band
// leaves that placeholder empty.
FieldContent bible()
{
    FieldContent c;
    c.layer = QStringLiteral("bible");
    c.title = QStringLiteral("Jean 3:16");
    c.bands = {QStringLiteral("Car Dieu a tant aimé le monde"), QStringLiteral("For God so loved the world")};
    c.fields.insert(QStringLiteral("reference"), QStringLiteral("Jean 3:16"));
    return c;
}

TEST(FillTemplateText, CasesTable)
{
    const FieldContent verse = bible();
    FieldContent withHour = verse;
    withHour.bands = {QStringLiteral("Il est {heure} et {bible.reference}")};
    withHour.title = QStringLiteral("Titre {texte}");
    FieldContent single = verse;
    single.bands = {QStringLiteral("<b>Seul</b>")};
    // A known placeholder without a value becomes empty, as {cantiques.numero} does while a verse
    // is shown. An unknown name, a prefix without a field and an unclosed brace stay as typed. The
    // singular prefix in {cantique.titre} is known as well, so it empties instead of staying.
    const struct { const char* text; const FieldContent* content; const char* expected; } rows[] = {
        {"{bible.reference} — {heure}", &verse, "Jean 3:16 — 09:05"},
        {"{langue2}", &verse, "For God so loved the world"},
        {"{langue2}", &single, ""},
        {"{cantiques.numero}", &verse, ""},
        {"{inconnu} {bible} {bible.texte", &verse, "{inconnu} {bible} {bible.texte"},
        {"{date}", nullptr, "07/04/2024"},
        {"{texte}", nullptr, ""},
        {"sans champ", nullptr, "sans champ"},
        // Projected text is shown as written, even when it looks like a placeholder.
        {"{texte} / {titre}", &withHour, "Il est {heure} et {bible.reference} / Titre {texte}"},
        {"{bible.titre}", &verse, "Jean 3:16"},
        {"{cantique.titre}", &verse, ""},
    };
    // Content and moment are passed directly here, with no TemplateData; the next test does the
    // reverse and lets the data carry both.
    for (const auto& row : rows)
        EXPECT_EQ(fillTemplateText(QString::fromUtf8(row.text), row.content, nullptr, nine).toStdString(),
            std::string(row.expected))
            << row.text;
}

TEST(FillTemplateText, AgendaKindsAndAnnouncements)
{
    FieldContent agenda;
    agenda.layer = QStringLiteral("agenda");
    // The title and the titre field differ on purpose: the placeholders below give Dimanche, so
    // the field wins over the title.
    agenda.title = QStringLiteral("Culte");
    agenda.fields = {{QStringLiteral("type"), QStringLiteral("versets")}, {QStringLiteral("titre"), QStringLiteral("Dimanche")}};
    TemplateData data;
    data.content = agenda;
    data.now = nine;
    // The item's type is versets, so a chorale placeholder stays empty, while tous accepts the
    // item whatever its type.
    EXPECT_EQ(fillTemplateText(QStringLiteral("{agendas.chorale.titre}"), nullptr, &data), "");
    EXPECT_EQ(fillTemplateText(QStringLiteral("{agendas.versets.titre}|{agendas.tous.titre}"), nullptr, &data),
        "Dimanche|Dimanche");
    // In a preview the type no longer has to match, so the same chorale placeholder is filled.
    data.preview = true;
    EXPECT_EQ(fillTemplateText(QStringLiteral("{agendas.chorale.titre}"), nullptr, &data), "Dimanche");

    TemplateData a;
    a.message = QStringLiteral("Bienvenue");
    a.countdownTarget = nine.addSecs(330);
    a.countdownCaption = QStringLiteral("Début dans");
    a.countdownEndText = QStringLiteral("C'est parti");
    a.now = nine;
    EXPECT_EQ(fillTemplateText(QStringLiteral("{annonces.message} {annonces.compte} {annonces.legende}"), nullptr, &a),
        "Bienvenue 05:30 Début dans");
    // At the target itself the count is 00:00 and the caption gives way to the end text. The
    // singular prefix annonce works like annonces.
    a.now = nine.addSecs(330);
    EXPECT_EQ(fillTemplateText(QStringLiteral("{annonce.compte} {annonces.legende}"), nullptr, &a), "00:00 C'est parti");
    // From one hour up the count gains an hours part without a leading zero; below that it is
    // minutes and seconds, as in 05:30 for 330 seconds.
    a.now = a.countdownTarget->addSecs(-3600);
    EXPECT_EQ(fillTemplateText(QStringLiteral("{annonces.compte}"), nullptr, &a), "1:00:00");

    // Another layer's content on screen fills its own prefix.
    TemplateData both;
    both.content = bible();
    FieldContent song;
    song.layer = QStringLiteral("cantiques");
    song.fields.insert(QStringLiteral("numero"), QStringLiteral("12"));
    // The map is keyed by layer, which is how {cantiques.numero} finds the song while the main
    // content is still the verse.
    both.contents.insert(song.layer, song);
    EXPECT_EQ(fillTemplateText(QStringLiteral("{cantiques.numero}/{bible.reference}"), nullptr, &both), "12/Jean 3:16");
}

} // namespace
