// A whole text read into a score: systems told apart by their gaps, the header read into title, key, time and
// credits, voices named from their labels, fonts kept within what a stored score holds, and a result the model
// keeps as it is.
#include "core/services/solfa/solfa_text_importer.h"

#include "core/json/json.h"
#include "tests/core/scores/solfa/solfa_shape.h"
#include "tests/support/source_lines.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Each text becomes one line placed at its list index, blank texts included, so the only vertical
// spacing a test can express is the number of blank entries. The same texts give equal lines,
// which lets a test rebuild its input and compare it with result.lines.
QList<SourceLine> plainLines(const QStringList& texts)
{
    QList<SourceLine> lines;
    for (qsizetype i = 0; i < texts.size(); ++i)
        lines.append(SourceLine::fromText(texts[i], double(i)));
    return lines;
}

// Every voice has three closed measures of three beats. The tests that expect 3/4 without a
// written time signature depend on this, so a change to the beats here changes the time they must
// expect.
const QString satb[] = {QStringLiteral("d :r :m | f :s :l | t :d' :- |"), QStringLiteral("d :t,:d | r :m :f | s :s :- |"),
    QStringLiteral("m :s :s | l :d':d'| r':m':- |"), QStringLiteral("d :s,:d | f,:d :f,| s,:d :- |")};

// Voices past the fourth reuse the lines from the start, so voice 5 sings satb[0] again and any
// count can be asked for. No blank line is added at the end; callers insert the gaps they want to
// test.
QStringList system(int voices, const QString& label = {})
{
    QStringList lines;
    for (int v = 0; v < voices; ++v)
        lines.append(label + satb[v % 4]);
    return lines;
}

// The result must be what saving and reading back gives: normalising and the JSON round trip change nothing.
void expectKept(const SolfaImportResult& result, const char* name)
{
    // A failed ASSERT returns from this helper only, and the calling test carries on after it.
    ASSERT_TRUE(result.doc) << name;
    EXPECT_EQ(test::solfaShapeFault(*result.doc), std::string()) << name;
    // Taken before anything is normalised, this is the reference both later comparisons use.
    const Json before = result.doc->toJson();
    EXPECT_EQ(SolfaDoc::fromJson(before)->toJson(), before) << name;
    // Normalising works in place, so it runs on a second document rebuilt from the JSON and leaves
    // the caller's result as it was parsed.
    auto copy = SolfaDoc::fromJson(before);
    EXPECT_EQ(copy->normalized().toJson(), before) << name;
}

} // namespace

TEST(TextImporter, ReadsWholeTexts)
{
    struct Case {
        const char* name;
        QStringList lines;
        QString title;
        QString key;
        QString time;
        QStringList voices;
        std::size_t systems;
    };
    const QString blank;
    // Cases without a header expect the fallback title and key C, while 3/4 follows from the
    // three-beat measures. The gap cases differ only in what parts the note lines: two pairs with
    // one blank line give four voices S A T B in one system, and with two blank lines they give
    // two systems of S and A. Once lyrics stand inside a system of four, a single blank line is
    // enough to start the next. Unlabelled voices are named S A T B, and a fifth becomes S1.
    const Case cases[] = {
        {"header with title, key and time",
            QStringList{QStringLiteral("Grand Dieu"), QStringLiteral("Doh is G.  3/4"), blank} + system(4),
            QStringLiteral("Grand Dieu"), QStringLiteral("G"), QStringLiteral("3/4"), {"S", "A", "T", "B"}, 1},
        {"labels S. A. T. B.",
            QStringList{QStringLiteral("S. ") + satb[0], QStringLiteral("A. ") + satb[1], QStringLiteral("T. ") + satb[2],
                QStringLiteral("B. ") + satb[3]},
            QStringLiteral("Nouvelle partition"), QStringLiteral("C"), QStringLiteral("3/4"), {"S", "A", "T", "B"}, 1},
        {"labels written out, one kept as it stands",
            QStringList{QStringLiteral("Sop: ") + satb[0], QStringLiteral("Alt: ") + satb[1], QStringLiteral("T2: ") + satb[2],
                QStringLiteral("Bas: ") + satb[3]},
            QStringLiteral("Nouvelle partition"), QStringLiteral("C"), QStringLiteral("3/4"), {"S", "A", "T2", "B"}, 1},
        {"one blank line and no lyrics between two systems: one system",
            system(2) + QStringList{blank} + system(2), QStringLiteral("Nouvelle partition"), QStringLiteral("C"),
            QStringLiteral("3/4"), {"S", "A", "T", "B"}, 1},
        {"two blank lines between two systems: two systems",
            system(2) + QStringList{blank, blank} + system(2), QStringLiteral("Nouvelle partition"), QStringLiteral("C"),
            QStringLiteral("3/4"), {"S", "A"}, 2},
        {"lyrics between the voices: one blank line starts the next system",
            QStringList{satb[0], satb[1], QStringLiteral("Ga-la ny fo-ko ho an'-dry"), satb[2], satb[3], blank, satb[0],
                satb[1], QStringLiteral("Mi-sa-o-tra a-nao Tom-po"), satb[2], satb[3]},
            QStringLiteral("Nouvelle partition"), QStringLiteral("C"), QStringLiteral("3/4"), {"S", "A", "T", "B"}, 2},
        {"lyrics after the last voice keep the next lines in the system",
            system(2) + QStringList{QStringLiteral("Ga-la ny fo-ko ho an'-dry"), blank} + system(2),
            QStringLiteral("Nouvelle partition"), QStringLiteral("C"), QStringLiteral("3/4"), {"S", "A", "T", "B"}, 1},
        {"five voices without labels", system(5), QStringLiteral("Nouvelle partition"), QStringLiteral("C"),
            QStringLiteral("3/4"), {"S", "A", "T", "B", "S1"}, 1},
    };
    for (const Case& c : cases) {
        const SolfaImportResult result = SolfaTextImporter::parse(plainLines(c.lines));
        // Stops the whole test, later cases included, because the checks below dereference the
        // document.
        ASSERT_TRUE(result.doc) << c.name;
        EXPECT_EQ(result.doc->title, c.title) << c.name;
        EXPECT_EQ(result.doc->key, c.key) << c.name;
        EXPECT_EQ(result.doc->time, c.time) << c.name;
        EXPECT_EQ(result.doc->voiceNames, c.voices) << c.name;
        EXPECT_EQ(result.doc->systems.size(), c.systems) << c.name;
        // The lines come back unchanged, blank ones included, so that a result can be parsed again
        // with another key or time.
        EXPECT_EQ(result.lines, plainLines(c.lines)) << c.name;
        expectKept(result, c.name);
    }
}

TEST(TextImporter, TextWithoutNoteLinesGivesAnEmptyScoreAndOneWarning)
{
    // The first and third inputs do hold a key or a time, to show that these count for nothing
    // when no note line goes with them. The second has no lines at all.
    for (const QStringList& texts : {QStringList{QStringLiteral("Ry Tompo ô"), QStringLiteral("Doh = Sol   3/4")},
             QStringList{}, QStringList{QStringLiteral("   "), QStringLiteral("3/4")}}) {
        const SolfaImportResult result = SolfaTextImporter::parse(plainLines(texts));
        // Comparing the whole list also proves that no note about a deduced time signature is
        // added.
        EXPECT_EQ(result.notes, QStringList{QStringLiteral("Aucune ligne de notes solfa reconnue dans ce document.")});
        EXPECT_FALSE(result.keyFound);
        EXPECT_FALSE(result.timeFound);
        // The isEmpty test comes first so that texts[0] is not read from an empty list. Only the
        // first line can give the title here: in the third input it is blank, and the "3/4" below
        // it is not taken instead.
        EXPECT_EQ(result.doc->title, texts.isEmpty() || texts[0].trimmed().isEmpty() ? QStringLiteral("Partition importée")
                                                                                     : QStringLiteral("Ry Tompo ô"));
        expectKept(result, "vide");
    }
}

TEST(TextImporter, HeaderCreditsAndRightAlignedReferences)
{
    // Plain text has no drawn positions, so the run of leading spaces is what puts the reference
    // at the right of the page.
    const QString right = QString(50, u' ') + QStringLiteral("FFPM 123");
    const SolfaImportResult result = SolfaTextImporter::parse(plainLines(QStringList{QStringLiteral("Grand Dieu"),
        QStringLiteral("Doh is G.  3/4"), right, QStringLiteral("Words: J. Martin"), QString()}
        + system(2) + QStringList{QStringLiteral("Ga-la ny fo-ko ho an'-dry"), QString(40, u' ') + QStringLiteral("FFPM 124")}));
    const SolfaDoc& doc = *result.doc;
    EXPECT_EQ(doc.title, QStringLiteral("Grand Dieu"));
    EXPECT_EQ(doc.key, QStringLiteral("G"));
    EXPECT_EQ(doc.time, QStringLiteral("3/4"));
    EXPECT_EQ(doc.info, QStringLiteral("Words: J. Martin"));
    // The same kind of right-aligned reference ends up in two fields depending on its place: above
    // the notes it becomes the author, after the last system the footer.
    EXPECT_EQ(doc.author, QStringLiteral("FFPM 123"));
    EXPECT_EQ(doc.footer, QStringLiteral("FFPM 124"));
    // Guards the access to systems[0] below.
    ASSERT_EQ(doc.systems.size(), 1u);
    // The lyrics are one verse; the reference at the right is none of its syllables.
    QString sung;
    // Key 1 is the second voice, the one the lyric line follows. Syllables are joined without a
    // separator, across measures too, so a reference cut into several syllables would still be
    // found.
    for (const auto& verse : doc.systems[0].lyrics.at(1))
        for (const QStringList& measure : verse)
            sung += measure.join(QString());
    EXPECT_FALSE(sung.contains(QStringLiteral("FFPM")));
    EXPECT_TRUE(result.keyFound);
    EXPECT_TRUE(result.timeFound);
    expectKept(result, "en-tête");
}

TEST(TextImporter, KeepsTwelveVoicesAndSaysWhatWasLeftOut)
{
    // Fourteen lines with no gap form one system, two voices over the limit.
    const SolfaImportResult result = SolfaTextImporter::parse(plainLines(system(14)));
    EXPECT_EQ(result.doc->voiceNames.size(), 12);
    // Needed before last(), which must not be called on an empty list.
    ASSERT_FALSE(result.notes.isEmpty());
    EXPECT_EQ(result.notes.last(), QStringLiteral("Plus de 12 lignes de notes dans un même système : les lignes au-delà "
                                                  "de la douzième ont été ignorées."));
    expectKept(result, "14 voix");

    // Exactly twelve voices is the limit itself and must not raise the warning. Other notes may be
    // present, such as the one on the deduced time, so only the start of this message is searched
    // for.
    const SolfaImportResult twelve = SolfaTextImporter::parse(plainLines(system(12)));
    EXPECT_EQ(twelve.doc->voiceNames.size(), 12);
    EXPECT_FALSE(twelve.notes.join(u'\n').contains(QStringLiteral("Plus de 12")));
}

TEST(TextImporter, FontSizesStayWithinWhatTheScoreKeeps)
{
    // The sizes lie outside the kept range on both sides: the title's 48 must come out as 40, and
    // the notes' 0 as 5. Family and weight must survive the change of size.
    const SolfaFontStyle title{QStringLiteral("Georgia"), 48, true, false};
    const SolfaFontStyle degenerate{QStringLiteral("Literata"), 0, false, false};
    QList<SourceLine> lines{test::glyphLine(QStringLiteral("Grand Dieu"), 100, 20, 20, 20, {}, title)};
    for (int v = 0; v < 2; ++v)
        lines.append(test::glyphLine(satb[v], 40, 1, 60 + v, 1, {}, degenerate));
    const SolfaImportResult result = SolfaTextImporter::parse(lines);
    const SolfaTypography& typography = result.doc->typography;
    EXPECT_EQ(result.doc->title, QStringLiteral("Grand Dieu"));
    EXPECT_EQ(typography.titleFont, QStringLiteral("Georgia"));
    EXPECT_TRUE(typography.titleBold);
    EXPECT_EQ(typography.titleSize, 40);
    EXPECT_EQ(typography.notesSize, 5);
    // A size that reading back would alter shows up here as a difference between the two JSON
    // values.
    EXPECT_EQ(SolfaTypography::fromJson(typography.toJson()).toJson(), typography.toJson());
    expectKept(result, "tailles");
}

TEST(TextImporter, KeyAndTimeChosenByTheUserOverrideTheText)
{
    // The text names its key but no time signature, so the first parse finds one and has to deduce
    // the other.
    const QStringList texts = QStringList{QStringLiteral("Doh = Sol"), QString()} + system(2);
    const SolfaImportResult first = SolfaTextImporter::parse(plainLines(texts));
    EXPECT_EQ(first.doc->key, QStringLiteral("G"));
    EXPECT_EQ(first.notes, QStringList{QStringLiteral("Signature déduite : 3/4 (3 temps par mesure).")});
    // Parsing starts again from the lines kept in the first result, not from the original strings,
    // with the chosen key and time passed in.
    const SolfaImportResult again = SolfaTextImporter::parse(first.lines, QStringLiteral("F"), QStringLiteral("6/8"));
    EXPECT_EQ(again.doc->key, QStringLiteral("F"));
    EXPECT_EQ(again.doc->time, QStringLiteral("6/8"));
    EXPECT_TRUE(again.keyFound);
    // The flag stays false although 6/8 is applied: a chosen time does not count as one found in
    // the text.
    EXPECT_FALSE(again.timeFound);
    // With a time chosen nothing is deduced, so the note of the first parse must be gone. Setting
    // 6/8 on measures of three beats adds no note either.
    EXPECT_TRUE(again.notes.isEmpty()) << again.notes.join(u'\n').toStdString();

    // A time the score could not keep is no choice: the text's reading stands and the score saves unchanged.
    const SolfaImportResult odd = SolfaTextImporter::parse(first.lines, std::nullopt, QStringLiteral("Doh i"));
    EXPECT_EQ(odd.doc->time, QStringLiteral("3/4"));
    expectKept(odd, "signature choisie illisible");
}

TEST(TextImporter, HeaderLinesGiveTitleInformationAndAuthors)
{
    struct Case {
        const char* name;
        QStringList header;
        QString title;
        QString info;
        QString author;
        QString choir;
        SolfaHeaderStyle style;
    };
    // A wide run of spaces splits a header line in two: the left part goes to the information, or
    // is read as the key, and the right part to the author. Separate information lines are joined
    // with " · ". Only the case whose title shares its line with the time signature expects the
    // signature style.
    const Case cases[] = {
        {"a time signature before the title", {QStringLiteral("3/4 Grand Dieu nous te bénissons")},
            QStringLiteral("Grand Dieu nous te bénissons"), {}, {}, {}, SolfaHeaderStyle::signature},
        {"two clusters after the title", {QStringLiteral("Fihirana"), QStringLiteral("Psaume 23          J. Bach")},
            QStringLiteral("Fihirana"), QStringLiteral("Psaume 23"), QStringLiteral("J. Bach"), {}, SolfaHeaderStyle::classic},
        {"a long key line with the lyricist far right",
            {QStringLiteral("Fihirana"), QStringLiteral("Doh = F                     R. Rabary")}, QStringLiteral("Fihirana"),
            {}, QStringLiteral("R. Rabary"), {}, SolfaHeaderStyle::classic},
        {"two information parts and a Bible reference",
            {QStringLiteral("Fihirana"), QStringLiteral("Jean 3.16"), QStringLiteral("Hira fisaorana ho an'ny Tompo")},
            QStringLiteral("Fihirana"), QStringLiteral("Jean 3.16 · Hira fisaorana ho an'ny Tompo"), {}, {},
            SolfaHeaderStyle::classic},
    };
    for (const Case& c : cases) {
        // The blank line separates the header from a system of a single voice, so that every case
        // differs in its header alone.
        const SolfaImportResult result = SolfaTextImporter::parse(plainLines(c.header + QStringList{QString()} + system(1)));
        const SolfaDoc& doc = *result.doc;
        EXPECT_EQ(doc.title, c.title) << c.name;
        EXPECT_EQ(doc.info, c.info) << c.name;
        EXPECT_EQ(doc.author, c.author) << c.name;
        // No case expects a choir, so this checks that no other header text slips into that field.
        EXPECT_EQ(doc.choir, c.choir) << c.name;
        EXPECT_EQ(doc.headerStyle, c.style) << c.name;
        expectKept(result, c.name);
    }
}
