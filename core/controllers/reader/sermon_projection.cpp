/*
 * Cuts a message into units, gives each unit a text key, and builds the content shown for one of
 * them. SermonSources::load does all the reading: it fills one object with translations and
 * highlight colours, and fits() tells a caller whether that object still serves the current
 * message and settings. sermonContent then works from it without waiting, taking for each slot
 * language the paragraph of the same number and passing the unit's sentences to sentencesBand. The
 * functions that deal in chunks count visible sentences alike, because a chunk number has a
 * meaning only together with the same sentencesPerUnit.
 */
#include "core/controllers/reader/sermon_projection.h"

#include "core/models/markup/markup.h"

#include <QCoro/QCoroFuture>

#include <QDebug>
#include <QSet>

#include <algorithm>

namespace sorel {

namespace {

bool asciiDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// An optional sign and decimal digits only, fitting an int.
std::optional<int> strictInteger(QStringView text)
{
    QStringView digits = text;
    if (digits.startsWith(u'-') || digits.startsWith(u'+'))
        digits = digits.mid(1);
    if (digits.isEmpty() || !asciiDigits(digits))
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The date label of the first ten characters of a text, when they are an ISO date.
std::optional<QString> leadingDateLabel(const QString& text)
{
    if (text.size() < 10)
        return std::nullopt;
    // Ten characters are parsed, so a time after the date does not matter: "1963-03-17T10:00" is
    // read as 17 March 1963. The validity check also turns away days that do not exist, such as
    // 1963-02-30.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return agendaDateLabel(date);
}

// The first date wins when it opens with four digits; otherwise the year comes from a date code of
// two digits and a hyphen, placed in the 1900s: "63-0317" gives "1963". The size tests come first,
// so code[2] is not read past the end.
std::optional<QString> yearOf(const MessageSummary& summary)
{
    if (summary.firstDate && summary.firstDate->size() > 3 && asciiDigits(QStringView(*summary.firstDate).left(4)))
        return summary.firstDate->left(4);
    const QString& code = summary.dateCode;
    if (code.size() >= 3 && asciiDigits(QStringView(code).left(2)) && code[2] == u'-')
        return QStringLiteral("19") + code.left(2);
    return std::nullopt;
}

qsizetype visibleCount(const Paragraph& paragraph)
{
    return std::count_if(paragraph.sentences.begin(), paragraph.sentences.end(), isVisibleSentence);
}

// Builds the plain and the styled text side by side. Marks are offsets into the plain text,
// because added markup would shift them: "Un." and "Deux." give "Un. Deux." with ranges 0 to 3 and
// 4 to 9, the end excluded.
ProjectedBand sentencesBand(const QString& language, const QList<Sentence>& sentences, const HighlightColors& colors)
{
    QString plain;
    QString styled;
    QVector<ProjectedMark> marks;
    for (const Sentence& sentence : sentences) {
        if (!plain.isEmpty()) {
            plain += u' ';
            styled += u' ';
        }
        const std::int64_t start = plain.size();
        plain += stripMarkup(sentence.text);
        styled += projectionMarkup(sentence.text);
        const auto color = colors.constFind(sentence.id);
        if (color == colors.cend())
            continue;
        // A highlight running over neighbouring sentences is one range, the space between them included.
        if (!marks.isEmpty() && marks.last().color == std::int64_t(*color) && start == marks.last().end + 1)
            marks.last().end = plain.size();
        else
            marks.append(ProjectedMark{start, plain.size(), std::int64_t(*color)});
    }
    ProjectedBand band;
    band.language = language;
    // Must be compared before styled is moved into the band.
    band.styled = styled != plain;
    band.text = std::move(styled);
    band.marks = std::move(marks);
    return band;
}

} // namespace

bool isVisibleSentence(const Sentence& sentence)
{
    return !stripMarkup(sentence.text).trimmed().isEmpty();
}

QList<Sentence> visibleSentences(const Paragraph& paragraph)
{
    QList<Sentence> out;
    for (const Sentence& sentence : paragraph.sentences)
        if (isVisibleSentence(sentence))
            out.append(sentence);
    return out;
}

QList<SermonUnit> sermonUnits(const Message& message, int sentencesPerUnit)
{
    QList<SermonUnit> units;
    for (const Paragraph& paragraph : message.paragraphs()) {
        if (sentencesPerUnit <= 0) {
            units.append({std::nullopt, paragraph.number});
            continue;
        }
        const qsizetype visible = visibleCount(paragraph);
        // The body runs before its test, so a paragraph without visible sentences still gets chunk
        // 0. Five visible sentences by two give chunks 0, 1 and 2: the loop goes on while 2 and 4
        // are below 5 and ends at 6.
        int chunk = 0;
        do
            units.append({chunk, paragraph.number});
        while (qsizetype(++chunk) * sentencesPerUnit < visible);
    }
    return units;
}

std::optional<SermonUnit> sermonUnitOf(const Message& message, std::int64_t sentenceId, int sentencesPerUnit)
{
    const Sentence* sentence = message.sentenceById(sentenceId);
    if (!sentence)
        return std::nullopt;
    if (sentencesPerUnit < 1)
        return SermonUnit{std::nullopt, sentence->paragraph};
    const Paragraph* paragraph = message.paragraphByNumber(sentence->paragraph);
    if (!paragraph)
        return SermonUnit{0, sentence->paragraph};
    // Counts the visible sentences ahead of the wanted one; dividing gives its chunk. The fourth
    // of five, by two, has three before it and lands in chunk 3 / 2 = 1.
    qsizetype before = 0;
    for (const Sentence& s : paragraph->sentences) {
        if (s.id == sentenceId)
            break;
        if (isVisibleSentence(s))
            ++before;
    }
    const qsizetype visible = visibleCount(*paragraph);
    // Zero is handled apart because (0 - 1) / 1 would give chunk -1 with one sentence per unit.
    const qsizetype lastChunk = visible == 0 ? 0 : (visible - 1) / sentencesPerUnit;
    // An invisible sentence counts the visible ones before it, which is the chunk of the next visible one; with
    // none after it the cap gives the last chunk.
    return SermonUnit{int(std::min(before / sentencesPerUnit, lastChunk)), sentence->paragraph};
}

QString sermonUnitKey(const QString& messageId, const SermonUnit& unit)
{
    QString key = messageIdentifier(messageId) + u'#' + QString::number(unit.paragraph);
    if (unit.chunk)
        key += u'.' + QString::number(*unit.chunk);
    return key;
}

std::optional<SermonUnit> parseSermonUnitKey(const QString& messageId, const std::optional<QString>& key)
{
    const QString prefix = messageIdentifier(messageId) + u'#';
    if (!key || !key->startsWith(prefix))
        return std::nullopt;
    const QList<QStringView> parts = QStringView(*key).mid(prefix.size()).split(u'.');
    const std::optional<int> paragraph = strictInteger(parts[0]);
    if (!paragraph)
        return std::nullopt;
    // A second part that is not an integer leaves the chunk empty, which stands for the whole
    // paragraph: "12.x" after the prefix reads as paragraph 12. Neither number is checked against
    // the message here.
    return SermonUnit{parts.size() >= 2 ? strictInteger(parts[1]) : std::nullopt, *paragraph};
}

QList<Sentence> sermonUnitSentences(const Paragraph& paragraph, std::optional<int> chunk, int sentencesPerUnit,
                                    bool last)
{
    if (!chunk || sentencesPerUnit < 1)
        return paragraph.sentences;
    const QList<Sentence> visible = visibleSentences(paragraph);
    const qsizetype count = visible.size();
    // Clamped at both ends: a negative chunk starts at 0, and one past the end starts at count and
    // gives an empty list. Five sentences by two make chunk 2 run from 4 to 5.
    const qsizetype start = std::min(qsizetype(std::max(*chunk, 0)) * sentencesPerUnit, count);
    const qsizetype end = last ? count : std::min(start + sentencesPerUnit, count);
    return visible.mid(start, end - start);
}

QString builtInLanguageName(const QString& code)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("fr"), QStringLiteral("Français")}, {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("pt"), QStringLiteral("Português")}, {QStringLiteral("ln"), QStringLiteral("Lingala")},
        {QStringLiteral("sw"), QStringLiteral("Kiswahili")}, {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("es"), QStringLiteral("Español")},
    };
    return names.value(code, code);
}

CitationOrigin citationOrigin(const MessageSummary& summary, const QList<int>& paragraphs)
{
    CitationOrigin origin;
    origin.messageId = summary.id;
    origin.title = summary.title;
    origin.date = summary.firstDate && !summary.firstDate->isEmpty() ? *summary.firstDate : summary.dateCode;
    // A date that does not open with an ISO date stays as stored, which is how a short date code
    // such as "63-0317" passes through.
    if (const auto label = leadingDateLabel(origin.date))
        origin.date = *label;
    origin.speaker = summary.person;
    origin.place = summary.location.label();
    origin.paragraphs = paragraphs;

    auto add = [&origin](const char* key, const std::optional<QString>& value) {
        if (value && !value->isEmpty())
            origin.details.append({QString::fromLatin1(key), *value});
    };
    add("titre_original", summary.originalTitle);
    add("date_retransmise", summary.secondDate ? leadingDateLabel(*summary.secondDate) : std::nullopt);
    add("annee", yearOf(summary));
    add("code", summary.dateCode);
    add("type", summary.kind == MessageKind::book ? QStringLiteral("Ouvrage") : QStringLiteral("Sermon"));
    add("serie", summary.seriesName);
    add("salle", summary.location.venue);
    add("ville", summary.location.city);
    add("pays", summary.location.country);
    add("langue", builtInLanguageName(summary.language));
    return origin;
}

bool SermonSources::complete() const
{
    const QString own = message ? message->summary().language : QString();
    // value() gives a null pointer both for a language with no entry and for one whose read
    // failed, so either makes the sources incomplete. With no slot language the answer is true.
    return std::all_of(languages.begin(), languages.end(), [&](const QString& language) {
        return language == own || (available.contains(language) && messages.value(language));
    });
}

bool SermonSources::fits(const std::shared_ptr<const Message>& other, const ProjectionSettings& settings) const
{
    // Compares the object, not its id, so the same message loaded again needs sources of its own.
    // The slot languages must match in order too.
    return message && message == other && complete() && showAnnotations == settings.showAnnotations
        && languages == settings.languages();
}

// The arguments are taken by value because the coroutine suspends while reading, and a reference
// could outlive what the caller passed.
QCoro::Task<SermonSources> SermonSources::load(ContentRepository content, ProjectionSettings settings,
                                               std::shared_ptr<const Message> message,
                                               std::optional<AnnotationRepository> annotations)
{
    SermonSources sources;
    sources.message = message;
    sources.languages = settings.languages();
    sources.showAnnotations = settings.showAnnotations;
    const QString own = message->summary().language;
    const QString identifier = messageIdentifier(message->summary().id);

    // If this read fails, available stays empty: the translations are then skipped below, while
    // the message's own language can still be shown.
    try {
        auto reading = content.languagesOf(identifier);
        const QList<MessageLanguage> languages = co_await reading;
        for (const MessageLanguage& language : languages)
            sources.available.insert(language.code, language.name);
    } catch (const QException& error) {
        qWarning().noquote() << "Langues du message illisibles :" << message->summary().id << error.what();
    }

    for (const QString& language : std::as_const(sources.languages)) {
        if (language == own) {
            sources.messages.insert(language, message);
            continue;
        }
        // Leaves no entry at all, whereas a failed read stores a null pointer: sermonContent drops
        // the first language and shows a "missing" band for the second.
        if (!sources.available.contains(language))
            continue;
        const QString id = language + u':' + identifier;
        std::shared_ptr<const Message> translation;
        try {
            auto reading = content.getMessage(id);
            translation = co_await reading;
        } catch (const QException& error) {
            qWarning().noquote() << "Traduction illisible :" << id << error.what();
        }
        sources.messages.insert(language, std::move(translation));
    }

    if (sources.showAnnotations && annotations) {
        QSet<const Message*> seen;
        // The message itself comes first, even when its language is no slot language, because
        // sermonContent may fall back on it and want its colours. It can therefore appear twice,
        // hence the set of pointers already handled.
        QList<std::shared_ptr<const Message>> loaded{message};
        for (const QString& language : std::as_const(sources.languages))
            if (const auto m = sources.messages.value(language))
                loaded.append(m);
        for (const auto& m : std::as_const(loaded)) {
            if (seen.contains(m.get()))
                continue;
            seen.insert(m.get());
            const QString id = m->summary().id;
            try {
                auto reading = annotations->highlightColorsFor(id);
                HighlightColors colors = co_await reading;
                sources.highlights.insert(id, std::move(colors));
            } catch (const QException& error) {
                qWarning().noquote() << "Surlignages illisibles :" << id << error.what();
            }
        }
    }
    co_return sources;
}

SermonQuotation sermonContent(const ProjectionSettings& settings, const Message& message, const SermonUnit& unit,
                              const SermonSources& sources)
{
    const int n = int(settings.sermonSentences);
    const MessageSummary& summary = message.summary();
    const Paragraph* mainParagraph = message.paragraphByNumber(unit.paragraph);
    // The chunk that ends the paragraph in the message's own language takes the rest of every band's paragraph,
    // so that a translation with more sentences shows them all.
    const bool last = mainParagraph && unit.chunk && qsizetype(n) * (*unit.chunk + 1) >= visibleCount(*mainParagraph);
    auto colorsOf = [&](const Message& source) {
        return settings.showAnnotations ? sources.highlights.value(source.summary().id) : HighlightColors{};
    };

    std::optional<QString> title;
    QVector<ProjectedBand> bands;
    for (const QString& language : settings.languages()) {
        const Message* source = nullptr;
        if (language == summary.language)
            source = &message;
        else if (!sources.available.contains(language))
            continue;
        else
            source = sources.messages.value(language).get();
        if (source && !title)
            title = source->summary().title;
        const Paragraph* paragraph = source ? source->paragraphByNumber(unit.paragraph) : nullptr;
        if (!paragraph) {
            // The repository gives the code itself for a language the database does not name.
            const QString name = sources.available.value(language);
            ProjectedBand band;
            band.language = language;
            band.text = QStringLiteral("Texte en ")
                + (name.isEmpty() || name == language ? builtInLanguageName(language) : name)
                + QStringLiteral(" à charger");
            band.missing = true;
            bands.append(std::move(band));
            continue;
        }
        bands.append(sentencesBand(language, sermonUnitSentences(*paragraph, unit.chunk, n, last), colorsOf(*source)));
    }
    // Happens when there is no slot language, or when none is the message's own or available. Both
    // branches add a band, an empty one if the paragraph does not exist, so the content has at
    // least one.
    if (bands.isEmpty()) {
        // Only the unit itself, not its whole paragraph, so that a chunked unit stays the size of a chunk.
        if (mainParagraph)
            bands.append(sentencesBand(summary.language, sermonUnitSentences(*mainParagraph, unit.chunk, n, last),
                                       colorsOf(message)));
        else
            bands.append(ProjectedBand{summary.language, QString(), false, {}, false});
    }

    SermonQuotation quotation;
    quotation.origin = citationOrigin(summary, {unit.paragraph});
    const QString shownTitle = title.value_or(summary.title);
    ProjectedContent& content = quotation.content;
    content.layer = ProjectionLayer::citations;
    content.fields = citationFields(quotation.origin);
    const QString paragraphNumber = QString::number(unit.paragraph);
    // Inserted after citationFields so that these values replace those under the same names; the
    // title may be a translation's. Title "T" and paragraph 12 give the reference « T » §12.
    content.fields.insert(QStringLiteral("titre"), shownTitle);
    content.fields.insert(QStringLiteral("reference"),
                          QStringLiteral("« ") + shownTitle + QStringLiteral(" » §") + paragraphNumber);
    content.fields.insert(QStringLiteral("date"), quotation.origin.date);
    content.fields.insert(QStringLiteral("paragraphe"), QStringLiteral("§") + paragraphNumber);
    content.key = sermonUnitKey(summary.id, unit);
    content.title = shownTitle;
    content.bands = std::move(bands);
    content.scene = summary.id;
    content.origin = quotation.origin;
    return quotation;
}

} // namespace sorel
