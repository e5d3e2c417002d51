// Sermon paragraphs projected as quotations: units of visible sentences, one band per slot language, placeholder
// bands for translations that could not be read, highlight marks, unit keys and origins. The messages come from
// real content and user databases created through their schemas in a temporary folder.
#include "core/controllers/reader/sermon_projection.h"
#include "core/services/database/app_databases.h"
#include "core/models/markup/markup.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// Builds the content and user databases of one test: languages, sermons with their sentences, categories and
// highlights, inserted with bound parameters as the importers would.
class Library {
public:
    Library()
    {
        EXPECT_TRUE(dir_.isValid());
        QDir().mkpath(dir_.filePath(u"data"_s));
        databases_ = test::await(AppDatabases::open(dir_.filePath(u"data"_s), dir_.filePath(u"data"_s)));
        category_ = std::get<qint64>(
            exec(u"SELECT \"IDCategorie\" FROM \"Categorie\" WHERE \"Code\" = 'sermons'"_s).rows.at(0).at(0));
    }

    qint64 language(const QString& code, const QString& name)
    {
        exec(u"INSERT INTO \"Langue\" (\"Libelle_langue\", \"Abrev\") VALUES (?, ?)"_s, {name, code});
        languages_.insert(code, lastId());
        return languages_[code];
    }

    // A sermon of the given identifier in one language; paragraphs are lists of sentence texts, numbered from 1,
    // sentence ids running from 1 across the message.
    void sermon(const QString& code, const QString& identifier, const QString& title,
                const QList<QStringList>& paragraphs, const QString& codeDate = QString(),
                const std::optional<QString>& date1 = std::nullopt)
    {
        exec(u"INSERT INTO \"Contenus\" (\"IDLangue\", \"IDCategorie\", \"Titre_Sermon\", \"Identifiant\", "
             "\"CodeDate\", \"Date_et_Heure_Preche\", \"Orateur_Sermon\", \"Salle\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {languages_.value(code), category_, title, identifier, codeDate,
              date1 ? SqlValue(*date1) : SqlValue(), u"Frère Jonas"_s, u"Temple central"_s});
        const qint64 sermonId = lastId();
        qint64 id = 1;
        for (qsizetype p = 0; p < paragraphs.size(); ++p)
            for (const QString& text : paragraphs[p]) {
                exec(u"INSERT INTO \"Contenu_Sermon\" (\"IDsermon\", \"IDLangue\", \"Contenu\", \"NumContenu\", "
                     "\"NumPhrase\", \"Ordre\", \"DebutMs\") VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                     {sermonId, languages_.value(code), text, qint64(p + 1), id, id, id * 1000});
                ++id;
            }
    }

    // `deleted` is the stored "Supprime" value: only 1 means deleted.
    void category(const QString& guid, qint64 color, qint64 deleted = 0)
    {
        execUser(u"INSERT INTO \"Categorie_Surligne\" (\"GUID\", \"NomCat_surl\", \"couleurCat_surl\", "
                 "\"DateModif\", \"Supprime\") VALUES (?, ?, ?, '2026-01-01T00:00:00Z', ?)"_s,
                 {guid, guid, color, deleted});
    }

    void highlight(const QString& messageId, const QString& sentenceIds, const QString& category, qint64 deleted = 0)
    {
        execUser(u"INSERT INTO \"LigneSurligne_des_contenus\" (\"GUID\", \"IDMessage\", \"NumPhrases\", "
                 "\"GUIDCategorie_Surligne\", \"Date_Surligne\", \"Supprime\") "
                 "VALUES (?, ?, ?, ?, '2026-01-01T00:00:00Z', ?)"_s,
                 {u"h%1"_s.arg(++highlights_), messageId, sentenceIds, category, deleted});
    }

    ContentRepository content() const { return ContentRepository(databases_.content()); }
    AnnotationRepository annotations() const { return AnnotationRepository(databases_.user()); }

    std::shared_ptr<const Message> message(const QString& id) const { return content().getMessage(id).result(); }

    SermonSources sources(const std::shared_ptr<const Message>& message, const ProjectionSettings& settings,
                          std::optional<AnnotationRepository> annotations = std::nullopt) const
    {
        return test::await(SermonSources::load(content(), settings, message,
                                               annotations ? annotations : std::optional(this->annotations())));
    }

    QString folder() const { return dir_.path(); }

private:
    SqlResult exec(const QString& sql, std::vector<SqlValue> params = {})
    {
        return databases_.content()->query(sql, std::move(params)).result();
    }
    void execUser(const QString& sql, std::vector<SqlValue> params)
    {
        databases_.user()->exec(sql, std::move(params)).waitForFinished();
    }
    qint64 lastId() { return std::get<qint64>(exec(u"SELECT last_insert_rowid()"_s).rows.at(0).at(0)); }

    QTemporaryDir dir_;
    AppDatabases databases_;
    qint64 category_ = 0;
    QHash<QString, qint64> languages_;
    int highlights_ = 0;
};

ProjectionSettings settingsWith(const QStringList& slotLanguages, int sentences, bool annotations = false)
{
    ProjectionSettings s;
    s.languageSlots = slotLanguages;
    s.sermonSentences = sentences;
    s.showAnnotations = annotations;
    return s;
}

QStringList texts(const QList<Sentence>& sentences)
{
    QStringList out;
    for (const Sentence& s : sentences)
        out << s.text;
    return out;
}

QStringList bandTexts(const ProjectedContent& content)
{
    QStringList out;
    for (const ProjectedBand& band : content.bands)
        out << band.language + u'|' + band.text + (band.missing ? u"|missing"_s : QString());
    return out;
}

QStringList numbered(const QString& prefix, int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << prefix + QString::number(i) + u'.';
    return out;
}

} // namespace

// Units count visible sentences only; the chunk that ends the paragraph in the message's language takes the rest
// of every translation's paragraph.
TEST(SermonProjection, ChunksUnitsOnVisibleSentences)
{
    Library library;
    library.language(u"fr"_s, u"Français"_s);
    library.language(u"en"_s, u"English"_s);
    QStringList french = numbered(u"P"_s, 7);
    french.insert(3, u"<i></i>"_s); // no text once its markup is removed
    french.append(u" "_s); // blank
    library.sermon(u"fr"_s, u"65-0221M"_s, u"Le mariage"_s, {french, {u"<b> </b>"_s}});
    library.sermon(u"en"_s, u"65-0221M"_s, u"Marriage"_s, {numbered(u"E"_s, 10)});
    const auto message = library.message(u"fr:65-0221M"_s);
    ASSERT_TRUE(message);

    EXPECT_EQ(sermonUnits(*message, 3),
              (QList<SermonUnit>{{0, 1}, {1, 1}, {2, 1}, {0, 2}}));
    EXPECT_EQ(sermonUnits(*message, 0), (QList<SermonUnit>{{std::nullopt, 1}, {std::nullopt, 2}}));
    EXPECT_EQ(sermonUnits(*message, 7), (QList<SermonUnit>{{0, 1}, {0, 2}}));

    const Paragraph& first = message->paragraphs().at(0);
    EXPECT_EQ(texts(sermonUnitSentences(first, 2, 3)), QStringList{u"P7."_s});
    EXPECT_EQ(texts(sermonUnitSentences(first, 1, 3)), (QStringList{u"P4."_s, u"P5."_s, u"P6."_s}));
    EXPECT_EQ(texts(sermonUnitSentences(first, 0, 3, true)), numbered(u"P"_s, 7));
    EXPECT_EQ(texts(sermonUnitSentences(first, 5, 3)), QStringList{});
    EXPECT_EQ(sermonUnitSentences(first, std::nullopt, 3).size(), 9);

    // Sentence ids: P1..P3 are 1..3, the empty one 4, P4..P7 are 5..8, the blank one 9, the blank paragraph's 10.
    struct Case {
        std::int64_t sentence;
        int perUnit;
        std::optional<SermonUnit> unit;
    };
    const Case cases[] = {
        {1, 3, SermonUnit{0, 1}},
        {3, 3, SermonUnit{0, 1}},
        {4, 3, SermonUnit{1, 1}}, // invisible: the chunk of the next visible sentence
        {5, 3, SermonUnit{1, 1}},
        {8, 3, SermonUnit{2, 1}},
        {8, 0, SermonUnit{std::nullopt, 1}},
        {9, 3, SermonUnit{2, 1}}, // invisible with no visible sentence after it: the last chunk
        {9, 7, SermonUnit{0, 1}},
        {10, 3, SermonUnit{0, 2}},
        {42, 3, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sermonUnitOf(*message, c.sentence, c.perUnit), c.unit) << c.sentence << "/" << c.perUnit;

    const ProjectionSettings settings = settingsWith({u"fr"_s, u"en"_s}, 3);
    const SermonSources sources = library.sources(message, settings);
    EXPECT_EQ(bandTexts(sermonContent(settings, *message, {2, 1}, sources).content),
              (QStringList{u"fr|P7."_s, u"en|E7. E8. E9. E10."_s}));
    EXPECT_EQ(bandTexts(sermonContent(settings, *message, {1, 1}, sources).content),
              (QStringList{u"fr|P4. P5. P6."_s, u"en|E4. E5. E6."_s}));

    // A whole paragraph keeps the invisible sentences' separating spaces: two stand around the empty one.
    const ProjectionSettings whole = settingsWith({u"fr"_s}, 0);
    EXPECT_EQ(sermonContent(whole, *message, {std::nullopt, 1}, sources).content.bands.at(0).text,
              u"P1. P2. P3.  P4. P5. P6. P7.  "_s);
}

// A slot language the database lacks makes no band; one it has but cannot give the paragraph of makes a
// placeholder band; with no usable slot the message's own language is shown.
TEST(SermonProjection, SlotLanguagesGiveBandsOrPlaceholders)
{
    Library library;
    library.language(u"fr"_s, u"Français"_s);
    library.language(u"en"_s, u"English"_s);
    library.language(u"sw"_s, QString()); // no name in the database: the built-in one is used
    library.sermon(u"fr"_s, u"X"_s, u"Titre"_s, {{u"Un."_s}, {u"Deux."_s}});
    library.sermon(u"en"_s, u"X"_s, u"Title"_s, {{u"One."_s}}); // lacks paragraph 2
    library.sermon(u"sw"_s, u"X"_s, u"Kichwa"_s, {{u"Moja."_s}});
    const auto message = library.message(u"fr:X"_s);
    ASSERT_TRUE(message);

    struct Case {
        QStringList slotLanguages;
        int paragraph;
        QStringList bands;
        QString title;
    };
    const Case cases[] = {
        {{u"fr"_s, u"en"_s, u"de"_s}, 2, {u"fr|Deux."_s, u"en|Texte en English à charger|missing"_s}, u"Titre"_s},
        {{u"en"_s, u"fr"_s}, 1, {u"en|One."_s, u"fr|Un."_s}, u"Title"_s},
        {{u"sw"_s}, 2, {u"sw|Texte en Kiswahili à charger|missing"_s}, u"Kichwa"_s},
        {{u"de"_s, u"es"_s}, 2, {u"fr|Deux."_s}, u"Titre"_s},
        {{u"de"_s}, 9, {u"fr|"_s}, u"Titre"_s},
    };
    for (const Case& c : cases) {
        const ProjectionSettings settings = settingsWith(c.slotLanguages, 0);
        const SermonSources sources = library.sources(message, settings);
        const ProjectedContent content = sermonContent(settings, *message, {std::nullopt, c.paragraph}, sources).content;
        EXPECT_EQ(bandTexts(content), c.bands) << c.slotLanguages.join(u',').toStdString();
        EXPECT_EQ(content.title, c.title) << c.slotLanguages.join(u',').toStdString();
    }

    // A translation that is available but could not be read: a placeholder, and the sources are read again.
    const ProjectionSettings settings = settingsWith({u"fr"_s, u"en"_s}, 0);
    SermonSources sources = library.sources(message, settings);
    EXPECT_TRUE(sources.complete());
    EXPECT_TRUE(sources.fits(message, settings));
    EXPECT_FALSE(sources.fits(library.message(u"fr:X"_s), settings)) << "another message object";
    EXPECT_FALSE(sources.fits(message, settingsWith({u"en"_s, u"fr"_s}, 0))) << "other slot order";
    EXPECT_FALSE(sources.fits(message, settingsWith({u"fr"_s, u"en"_s}, 0, true))) << "highlights now wanted";
    EXPECT_FALSE(library.sources(message, settingsWith({u"fr"_s, u"de"_s}, 0)).complete()) << "de is not held";

    sources.messages.insert(u"en"_s, nullptr);
    EXPECT_FALSE(sources.fits(message, settings));
    EXPECT_EQ(bandTexts(sermonContent(settings, *message, {std::nullopt, 1}, sources).content),
              (QStringList{u"fr|Un."_s, u"en|Texte en English à charger|missing"_s}));
}

// Marks are ranges of the plain text in UTF-16 units; adjacent sentences of one colour make one mark with the
// space between them, whichever highlight rows they come from.
TEST(SermonProjection, HighlightsBecomeMergedMarks)
{
    Library library;
    library.language(u"fr"_s, u"Français"_s);
    library.sermon(u"fr"_s, u"X"_s, u"Titre"_s,
                   {{u"Un é😀."_s, u"<b>Deux</b>"_s, u"Trois"_s, u"Quatre"_s, u"Cinq"_s, u"Six"_s}});
    const qint64 red = 0xFFFF0000;
    const qint64 blue = 0x800000FF;
    library.category(u"rouge"_s, red);
    library.category(u"bleu"_s, blue);
    library.category(u"ancienne"_s, 0xFF00FF00, true);
    library.highlight(u"fr:X"_s, u"[1]"_s, u"rouge"_s);
    library.highlight(u"fr:X"_s, u"[2,3]"_s, u"rouge"_s);
    library.highlight(u"fr:X"_s, u"[3]"_s, u"bleu"_s); // read later: wins over red for sentence 3
    library.highlight(u"fr:X"_s, u"[4]"_s, u"ancienne"_s); // deleted category
    library.highlight(u"fr:X"_s, u"[4]"_s, u"rouge"_s, true); // deleted highlight
    library.highlight(u"fr:X"_s, u"[4"_s, u"rouge"_s); // unreadable ids: skipped, the rest stays
    library.highlight(u"fr:X"_s, u"[5,6]"_s, u"inconnue"_s); // unknown category
    library.highlight(u"fr:X"_s, u"[6]"_s, u"bleu"_s);
    library.highlight(u"en:X"_s, u"[1]"_s, u"bleu"_s); // another message
    const auto message = library.message(u"fr:X"_s);
    ASSERT_TRUE(message);

    const ProjectionSettings settings = settingsWith({u"fr"_s}, 0, true);
    const SermonSources sources = library.sources(message, settings);
    const ProjectedBand band = sermonContent(settings, *message, {std::nullopt, 1}, sources).content.bands.at(0);
    // "Un é😀." is 7 units (the emoji is two); "Deux" ends at 12; "Trois" 13-18; "Quatre" 19-25; "Cinq" 26-30;
    // "Six" 31-34.
    EXPECT_EQ(band.marks, (QVector<ProjectedMark>{{0, 12, red}, {13, 18, blue}, {31, 34, blue}}));
    EXPECT_EQ(stripMarkup(band.text), u"Un é😀. Deux Trois Quatre Cinq Six"_s);
    EXPECT_TRUE(band.styled);

    // Same colour with an unmarked sentence between: two marks.
    library.highlight(u"fr:X"_s, u"[4]"_s, u"bleu"_s);
    const auto reloaded = library.message(u"fr:X"_s);
    const SermonSources again = library.sources(reloaded, settings);
    EXPECT_EQ(sermonContent(settings, *reloaded, {std::nullopt, 1}, again).content.bands.at(0).marks,
              (QVector<ProjectedMark>{{0, 12, red}, {13, 25, blue}, {31, 34, blue}}));

    // Highlights switched off in the settings: no marks, even from sources that hold colours.
    EXPECT_TRUE(sermonContent(settingsWith({u"fr"_s}, 0), *message, {std::nullopt, 1}, sources)
                    .content.bands.at(0).marks.isEmpty());
    EXPECT_TRUE(library.sources(message, settingsWith({u"fr"_s}, 0)).highlights.isEmpty());
}

// Only a "Supprime" value of 1 deletes a highlight or a category; any other value is live.
TEST(SermonProjection, OnlyTheDeletedFlagOneHidesHighlights)
{
    Library library;
    library.language(u"fr"_s, u"Français"_s);
    library.sermon(u"fr"_s, u"X"_s, u"Titre"_s, {{u"Un."_s, u"Deux."_s, u"Trois."_s}});
    const qint64 red = 0xFFFF0000;
    library.category(u"rouge"_s, red);
    library.category(u"vert"_s, 0xFF00FF00, 2);
    library.highlight(u"fr:X"_s, u"[1]"_s, u"rouge"_s, 2);
    library.highlight(u"fr:X"_s, u"[2]"_s, u"rouge"_s, 1);
    library.highlight(u"fr:X"_s, u"[3]"_s, u"vert"_s);

    const HighlightColors colors = library.annotations().highlightColorsFor(u"fr:X"_s).result();
    EXPECT_EQ(colors, (HighlightColors{{1, json::Argb(red)}, {3, json::Argb(0xFF00FF00)}}));
}

// A user database whose highlights cannot be read leaves the message without marks; projection goes on.
TEST(SermonProjection, UnreadableHighlightsLeaveNoMarks)
{
    Library library;
    library.language(u"fr"_s, u"Français"_s);
    library.sermon(u"fr"_s, u"X"_s, u"Titre"_s, {{u"Un."_s}});
    const auto message = library.message(u"fr:X"_s);
    ASSERT_TRUE(message);
    // A database without the annotation tables: every read fails.
    const auto empty = SqliteConnection::open(QDir(library.folder()).filePath(u"vide.db"_s), 1,
                                              [](SqliteDb&, int, int) {}, [](SqliteDb&, int, int) {})
                           .result();
    EXPECT_ANY_THROW(AnnotationRepository(empty).highlightColorsFor(u"fr:X"_s).result());

    const ProjectionSettings settings = settingsWith({u"fr"_s}, 0, true);
    const SermonSources sources = library.sources(message, settings, AnnotationRepository(empty));
    EXPECT_TRUE(sources.highlights.isEmpty());
    const ProjectedContent content = sermonContent(settings, *message, {std::nullopt, 1}, sources).content;
    EXPECT_EQ(bandTexts(content), QStringList{u"fr|Un."_s});
    EXPECT_TRUE(content.bands.at(0).marks.isEmpty());
}

TEST(SermonProjection, ParsesUnitKeys)
{
    struct Case {
        QString messageId;
        std::optional<QString> key;
        std::optional<SermonUnit> unit;
    };
    const Case cases[] = {
        {u"fr:65-0221M"_s, std::nullopt, std::nullopt},
        {u"fr:65-0221M"_s, u"65-0221M#12"_s, SermonUnit{std::nullopt, 12}},
        {u"fr:65-0221M"_s, u"65-0221M#12.3"_s, SermonUnit{3, 12}},
        {u"fr:65-0221M"_s, u"65-0221M#12.x"_s, SermonUnit{std::nullopt, 12}},
        {u"fr:65-0221M"_s, u"65-0221M#12."_s, SermonUnit{std::nullopt, 12}},
        {u"fr:65-0221M"_s, u"65-0221M#12.3.4"_s, SermonUnit{3, 12}},
        {u"en:65-0221M"_s, u"65-0221M#2.1"_s, SermonUnit{1, 2}}, // keys do not depend on the language
        {u"fr:65-0221M"_s, u"65-0221M#x"_s, std::nullopt},
        {u"fr:65-0221M"_s, u"65-0221M#12a"_s, std::nullopt},
        {u"fr:65-0221M"_s, u"65-0221M# 12"_s, std::nullopt},
        {u"fr:65-0221M"_s, u"65-0221M#"_s, std::nullopt},
        {u"fr:65-0221M"_s, u"65-0221M12"_s, std::nullopt},
        {u"fr:65-0221M"_s, u"65-0222E#12"_s, std::nullopt}, // another message
        {u"fr:65-0221M"_s, u"fr:65-0221M#12"_s, std::nullopt},
        {u"ABC"_s, u"ABC#4"_s, SermonUnit{std::nullopt, 4}}, // an id without language
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseSermonUnitKey(c.messageId, c.key), c.unit)
            << c.messageId.toStdString() << " " << c.key.value_or(u"(none)"_s).toStdString();

    for (const SermonUnit unit : {SermonUnit{std::nullopt, 7}, SermonUnit{0, 7}, SermonUnit{11, 3}})
        EXPECT_EQ(parseSermonUnitKey(u"fr:A-1"_s, sermonUnitKey(u"en:A-1"_s, unit)), unit);
    EXPECT_EQ(sermonUnitKey(u"fr:65-0221M"_s, {2, 14}), u"65-0221M#14.2"_s);
}

TEST(SermonProjection, CitationOriginDatesAndYears)
{
    struct Case {
        std::optional<QString> date1;
        QString codeDate;
        std::optional<QString> date2;
        QString date;
        QList<std::pair<QString, QString>> details;
    };
    const auto type = std::pair{u"type"_s, u"Sermon"_s};
    const auto language = std::pair{u"langue"_s, u"Français"_s};
    const Case cases[] = {
        {u"1965-02-21T10:00:00"_s, u"65-0221M"_s, u"1965-03-01"_s, u"21/02/1965"_s,
         {{u"date_retransmise"_s, u"01/03/1965"_s}, {u"annee"_s, u"1965"_s}, {u"code"_s, u"65-0221M"_s}, type, language}},
        {std::nullopt, u"65-0221M"_s, std::nullopt, u"65-0221M"_s,
         {{u"annee"_s, u"1965"_s}, {u"code"_s, u"65-0221M"_s}, type, language}},
        {u""_s, u"2003-05-07"_s, u"plus tard"_s, u"07/05/2003"_s, {{u"code"_s, u"2003-05-07"_s}, type, language}},
        {u"vers 1960"_s, u"6-01"_s, std::nullopt, u"vers 1960"_s, {{u"code"_s, u"6-01"_s}, type, language}},
        {u"1971"_s, QString(), std::nullopt, u"1971"_s, {{u"annee"_s, u"1971"_s}, type, language}},
    };
    for (const Case& c : cases) {
        MessageSummary summary;
        summary.id = u"fr:X"_s;
        summary.language = u"fr"_s;
        summary.title = u"Titre"_s;
        summary.firstDate = c.date1;
        summary.dateCode = c.codeDate;
        summary.secondDate = c.date2;
        const CitationOrigin origin = citationOrigin(summary, {3});
        EXPECT_EQ(origin.date, c.date) << c.codeDate.toStdString();
        EXPECT_EQ(origin.details, c.details) << c.codeDate.toStdString();
    }

    MessageSummary book;
    book.id = u"xx:L1"_s;
    book.kind = MessageKind::book;
    book.language = u"xx"_s;
    book.title = u"Livre"_s;
    book.originalTitle = u"Book"_s;
    book.person = u"Auteur"_s;
    book.seriesName = u"Série"_s;
    book.location = {u"Salle A"_s, QString(), u"RDC"_s};
    const CitationOrigin origin = citationOrigin(book, {4, 2, 3, 9});
    EXPECT_EQ(origin.place, u"Salle A, RDC"_s);
    EXPECT_EQ(origin.details, (QList<std::pair<QString, QString>>{{u"titre_original"_s, u"Book"_s},
                                                                   {u"type"_s, u"Ouvrage"_s},
                                                                   {u"serie"_s, u"Série"_s},
                                                                   {u"salle"_s, u"Salle A"_s},
                                                                   {u"pays"_s, u"RDC"_s},
                                                                   {u"langue"_s, u"xx"_s}}));
    EXPECT_EQ(citationFields(origin).value(u"paragraphes"_s), u"2-4,9"_s);
    EXPECT_EQ(citationFields(origin).value(u"orateur"_s), u"Auteur"_s);
}

// From database rows to the content sent to the outputs, with its origin.
TEST(SermonProjection, UnitFromDatabaseRowsToProjectedContent)
{
    Library library;
    library.language(u"fr"_s, u"Français"_s);
    library.language(u"en"_s, u"English"_s);
    library.sermon(u"fr"_s, u"65-0221M"_s, u"Le mariage"_s,
                   {{u"Ouverture."_s}, {u"Premier <i>mot</i>."_s, u"Deuxième."_s, u"Troisième."_s}}, u"65-0221M"_s,
                   u"1965-02-21"_s);
    library.sermon(u"en"_s, u"65-0221M"_s, u"Marriage"_s, {{u"Opening."_s}, {u"First."_s, u"Second."_s}});
    library.category(u"c"_s, 0xFFFFCC00);
    library.highlight(u"fr:65-0221M"_s, u"[2,3]"_s, u"c"_s);
    library.highlight(u"en:65-0221M"_s, u"[3]"_s, u"c"_s);
    const auto message = library.message(u"fr:65-0221M"_s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->sentenceById(3)->startMs, 3000);

    const ProjectionSettings settings = settingsWith({u"fr"_s, u"en"_s}, 2, true);
    const SermonSources sources = library.sources(message, settings);
    const auto unit = sermonUnitOf(*message, 2, 2);
    ASSERT_EQ(unit, (SermonUnit{0, 2}));
    const SermonQuotation quotation = sermonContent(settings, *message, *unit, sources);

    EXPECT_EQ(json::dump(quotation.content.toJson()).toStdString(),
              std::string(R"({"key":"65-0221M#2.0","title":"Le mariage","bands":[)"
                          R"({"styled":true,"language":"fr","text":"Premier <i>mot</i>. Deuxième.","missing":false,)"
                          R"("marks":[[0,22,4294953984]]},)"
                          R"({"language":"en","text":"First. Second.","missing":false,"marks":[[7,14,4294953984]]}],)"
                          R"("layer":"citations","fields":{"annee":"1965","code":"65-0221M","date":"21/02/1965",)"
                          R"("langue":"Français","lieu":"Temple central","orateur":"Frère Jonas",)"
                          R"("paragraphe":"§2","paragraphes":"2","reference":"« Le mariage » §2",)"
                          R"("salle":"Temple central","titre":"Le mariage","type":"Sermon"},"scene":"fr:65-0221M"})"));
    EXPECT_EQ(quotation.origin.messageId, u"fr:65-0221M"_s);
    EXPECT_EQ(quotation.origin.paragraphs, QList<int>{2});
    EXPECT_EQ(quotation.origin.speaker, u"Frère Jonas"_s);
    // The content carries the same origin for the agenda, and the wire form above leaves it out.
    EXPECT_EQ(quotation.content.origin, AgendaOrigin(quotation.origin));

    // The last chunk in French takes the rest of the English paragraph, which has no more sentences here.
    EXPECT_EQ(bandTexts(sermonContent(settings, *message, {1, 2}, sources).content),
              (QStringList{u"fr|Troisième."_s, u"en|"_s}));
}
