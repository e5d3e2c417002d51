/*
 * Turns typed durations and times of day into values, renders clocks, dates and countdowns as
 * text, and supplies the placeholder lists. The pieces meet in functionText: a clock joins
 * formatDate and formatTime, a timer goes through parseTimer, and a time-of-day countdown goes
 * through parseTimeOfDay and countdownText. countdownRefusal calls the same two parsers, so what
 * it accepts is what functionText can read. The lists are function-local statics, built on first
 * use and returned by reference; templateFields flattens templateFieldGroups, which itself copies
 * agendaLogicalNames.
 */
#include "core/models/templates/text_fields.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace sorel {

namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// Pads to at least two digits and cuts nothing: 5 gives "05", 123 gives "123".
QString two(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')); }

// Expects a non-negative count. 3725 splits into 1 h, 2 min and 5 s and gives "1:02:05"; 125 has
// no hour and gives "02:05".
QString clockOf(qint64 totalSeconds)
{
    const qint64 h = totalSeconds / 3600, m = totalSeconds % 3600 / 60, s = totalSeconds % 60;
    if (h == 0)
        return two(m) + u':' + two(s);
    return QString::number(h) + u':' + two(m) + u':' + two(s);
}

// Identifiers used inside placeholders and prefixes. The label table below is read at the same
// index, so both need the same length and order.
const char* const agendaKinds[] = {"versets", "citations", "chorale", "ensemble", "autre"};
const char* const agendaKindLabels[] = {
    "Versets bibliques", "Citations", "Chorale", "Chant d'ensemble", "Autre"};

} // namespace

// Builds one run of entries per kind, then one for "tous", which takes the card fields and the
// item field together. That makes ten entries each for versets and citations, seven each for
// chorale, ensemble and autre, and eleven for tous.
const std::vector<std::pair<QString, QString>>& agendaLogicalNames()
{
    static const Fields names = [] {
        Fields out;
        QStringList kinds;
        for (const char* k : agendaKinds)
            kinds << QString::fromUtf8(k);
        kinds << QStringLiteral("tous");
        for (const QString& k : kinds) {
            auto add = [&](const char* field, const char* text) {
                out.emplace_back(QStringLiteral("{agendas.%1.%2}").arg(k, QString::fromUtf8(field)),
                    QStringLiteral("Agendas › ") + k + QString::fromUtf8(text));
            };
            // A kind added to agendaKinds has to be named in one of these two conditions, or it
            // gets just the common fields.
            const bool cards = k == u"versets" || k == u"citations" || k == u"tous";
            const bool items = k == u"chorale" || k == u"ensemble" || k == u"autre" || k == u"tous";
            add("texte", " › zone principale");
            if (cards) {
                add("references", " › références de la carte");
                add("suite", " › titre de suite (Suite 1, …)");
                add("carte", " › numéro de la carte");
                add("cartes", " › nombre de cartes");
            }
            if (items)
                add("element", " › élément");
            add("titre", " › titre de l'agenda");
            add("date", " › date de l'agenda");
            add("titre_1", " › bloc « Titre 1 »");
            add("titre_2", " › bloc « Titre 2 »");
            add("titre_3", " › bloc « Titre 3 »");
        }
        return out;
    }();
    return names;
}

// Group keys and placeholder prefixes are separate names: the "citations" group holds
// "{sermons.…}" and the "agenda" group holds "{agendas.…}", so neither can be derived from the
// other.
const std::vector<TemplateFieldGroup>& templateFieldGroups()
{
    static const std::vector<TemplateFieldGroup> groups = [] {
        auto f = [](std::initializer_list<std::pair<const char*, const char*>> list) {
            Fields out;
            for (const auto& [p, d] : list)
                out.emplace_back(QString::fromUtf8(p), QString::fromUtf8(d));
            return out;
        };
        std::vector<TemplateFieldGroup> g;
        g.push_back({std::nullopt,
            f({{"{texte}", "Texte projeté (catégorie du modèle)"}, {"{titre}", "Titre / référence"},
                {"{langue1}", "Texte de la 1re langue"}, {"{langue2}", "Texte de la 2e langue"},
                {"{heure}", "Heure"}, {"{date}", "Date du jour"}})});
        g.push_back({QStringLiteral("bible"),
            f({{"{bible.texte}", "Bible › texte des versets"}, {"{bible.reference}", "Bible › référence (Jean 3:16)"},
                {"{bible.livre}", "Bible › livre"}, {"{bible.chapitre}", "Bible › chapitre"},
                {"{bible.versets}", "Bible › versets"}, {"{bible.version}", "Bible › version"},
                {"{bible.abreviation}", "Bible › abréviation de la version"}})});
        g.push_back({QStringLiteral("cantiques"),
            f({{"{cantiques.texte}", "Cantiques › paroles"}, {"{cantiques.titre}", "Cantiques › titre"},
                {"{cantiques.numero}", "Cantiques › numéro"}, {"{cantiques.recueil}", "Cantiques › recueil"}})});
        g.push_back({QStringLiteral("citations"),
            f({{"{sermons.texte}", "Sermons et ouvrages › texte"},
                {"{sermons.reference}", "Sermons et ouvrages › référence (« Titre » §4)"},
                {"{sermons.titre}", "Sermons et ouvrages › titre"},
                {"{sermons.paragraphe}", "Sermons et ouvrages › paragraphe (§4)"},
                {"{sermons.date}", "Sermons et ouvrages › date"}, {"{sermons.annee}", "Sermons et ouvrages › année"},
                {"{sermons.code}", "Sermons et ouvrages › code de date (65-1127)"},
                {"{sermons.orateur}", "Sermons et ouvrages › orateur / auteur"},
                {"{sermons.type}", "Sermons et ouvrages › sermon ou ouvrage"},
                {"{sermons.serie}", "Sermons et ouvrages › série"},
                {"{sermons.lieu}", "Sermons et ouvrages › lieu complet"},
                {"{sermons.salle}", "Sermons et ouvrages › salle / église"},
                {"{sermons.ville}", "Sermons et ouvrages › ville"}, {"{sermons.pays}", "Sermons et ouvrages › pays"},
                {"{sermons.langue}", "Sermons et ouvrages › langue"}})});
        g.push_back({QStringLiteral("agenda"), agendaLogicalNames()});
        g.push_back({QStringLiteral("annonces"),
            f({{"{annonces.message}", "Annonces › message défilant"},
                {"{annonces.compte}", "Annonces › compte à rebours"},
                {"{annonces.legende}", "Annonces › légende du compte à rebours"}})});
        return g;
    }();
    return groups;
}

const std::vector<std::pair<QString, QString>>& templateFields()
{
    static const Fields all = [] {
        Fields out;
        for (const TemplateFieldGroup& g : templateFieldGroups())
            out.insert(out.end(), g.fields.begin(), g.fields.end());
        return out;
    }();
    return all;
}

const std::vector<std::pair<QString, QString>>& logicalPrefixes()
{
    static const Fields prefixes = [] {
        Fields out{{QStringLiteral("bible"), QStringLiteral("Bible")},
            {QStringLiteral("cantiques"), QStringLiteral("Cantiques")},
            {QStringLiteral("sermons"), QStringLiteral("Sermons et ouvrages (citations)")},
            {QStringLiteral("agendas"), QStringLiteral("Agendas (par type : agendas.citations.titre_1…)")},
            {QStringLiteral("annonces"), QStringLiteral("Annonces")}};
        // The identifier and its label sit in two arrays: i = 2 pairs "agendas.chorale" with
        // "Agendas › Chorale".
        for (std::size_t i = 0; i < std::size(agendaKinds); ++i)
            out.emplace_back(QStringLiteral("agendas.") + QString::fromUtf8(agendaKinds[i]),
                QStringLiteral("Agendas › ") + QString::fromUtf8(agendaKindLabels[i]));
        // "tous" is not in agendaKinds, so it is added by hand, as in agendaLogicalNames.
        out.emplace_back(QStringLiteral("agendas.tous"), QStringLiteral("Agendas › tous les types"));
        return out;
    }();
    return prefixes;
}

// Compares the exact text, braces included: "{bible.livre}" is found, "bible.livre" is not.
std::optional<QString> templateFieldDescription(const QString& placeholder)
{
    for (const auto& [p, d] : templateFields())
        if (p == placeholder)
            return d;
    return std::nullopt;
}

// The number of parts decides the unit of the first one: "90" is 5400 s, "1:30" is 90 s and
// "1:02:03" is 3723 s. Empty text splits into one empty part and is refused.
std::optional<std::chrono::milliseconds> parseTimer(const QString& text)
{
    // Below 10,000 hours; every part is checked against it before any product, so nothing overflows.
    constexpr qint64 limitSeconds = qint64(10000) * 3600;
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() > 3)
        return std::nullopt;
    qint64 values[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        // Twelve digits at most keep the conversion below within 64 bits.
        if (part.isEmpty() || part.size() > 12)
            return std::nullopt;
        // Keeps out signs, decimal points and the digits of other scripts before toLongLong sees
        // them.
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        values[i] = part.toLongLong();
        if (values[i] >= limitSeconds)
            return std::nullopt;
    }
    qint64 seconds = 0;
    if (parts.size() == 1)
        seconds = values[0] * 60;
    else if (parts.size() == 2)
        seconds = values[0] * 60 + values[1];
    else
        seconds = values[0] * 3600 + values[1] * 60 + values[2];
    // The sum needs its own check: in "9999:60:00" each part is below the limit, yet together they
    // make 10,000 hours.
    if (seconds >= limitSeconds)
        return std::nullopt;
    return std::chrono::milliseconds(seconds * 1000);
}

std::optional<QTime> parseTimeOfDay(const QString& text)
{
    static const QRegularExpression timeOfDay(QStringLiteral(R"(^(\d{1,2}):(\d{2})$)"));
    const QRegularExpressionMatch m = timeOfDay.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int hour = m.captured(1).toInt(), minute = m.captured(2).toInt();
    // The pattern fixes only the number of digits, so "24:00" and "12:75" match it and are turned
    // away here.
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return QTime(hour, minute);
}

std::optional<QString> countdownRefusal(const QString& typed, bool timer)
{
    if (timer)
        return parseTimer(typed) ? std::nullopt : std::optional(QStringLiteral("Durée invalide (ex. 10:00)"));
    return parseTimeOfDay(typed) ? std::nullopt : std::optional(QStringLiteral("Heure invalide (ex. 18:30)"));
}

QString formatTime(const QDateTime& t, TimeFmt format, bool hour24)
{
    if (format == TimeFmt::none)
        return {};
    const QTime time = t.time();
    // On a 12-hour clock midnight and noon both leave remainder 0 and show as 12: 00:05 gives
    // "12:05 AM", 13:05 gives "1:05 PM", without padding.
    QString out = hour24 ? two(time.hour()) : QString::number(time.hour() % 12 == 0 ? 12 : time.hour() % 12);
    out += u':' + two(time.minute());
    if (format == TimeFmt::hms)
        out += u':' + two(time.second());
    if (!hour24)
        out += time.hour() >= 12 ? QStringLiteral(" PM") : QStringLiteral(" AM");
    return out;
}

// Uses its own French names, so the result does not depend on the system locale. The date must be
// valid, because the name tables are indexed before the format is looked at, even for
// DateFmt::none.
QString formatDate(const QDateTime& t, DateFmt format)
{
    static const char* const days[] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
    static const char* const months[] = {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août",
        "septembre", "octobre", "novembre", "décembre"};
    static const char* const shortMonths[] = {
        "janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."};
    const QDate d = t.date();
    const QString day = QString::number(d.day());
    // Qt counts months from 1, and weekdays from 1 for Monday, hence the shift by one in these
    // lookups.
    const QString month = QString::fromUtf8(months[d.month() - 1]);
    const QString weekday = QString::fromUtf8(days[d.dayOfWeek() - 1]);
    const QString year = QString::number(d.year());
    switch (format) {
    case DateFmt::none: return {};
    case DateFmt::short_: return two(d.day()) + u'/' + two(d.month()) + u'/' + year;
    case DateFmt::medium: return day + u' ' + QString::fromUtf8(shortMonths[d.month() - 1]) + u' ' + year;
    case DateFmt::long_: return weekday + u' ' + day + u' ' + month + u' ' + year;
    case DateFmt::dayMonth: return day + u' ' + month;
    case DateFmt::weekday: return weekday;
    case DateFmt::iso: return year + u'-' + two(d.month()) + u'-' + two(d.day());
    }
    return {};
}

QString countdownText(const QDateTime& now, const std::optional<QDateTime>& target)
{
    if (!target)
        return {};
    const qint64 ms = now.msecsTo(*target);
    if (ms < 0)
        return QStringLiteral("00:00");
    // Rounds down, so 59.999 s left shows "00:59" and "00:00" already appears during the last
    // second.
    return clockOf(ms / 1000);
}

// No value means the element has no text function; an empty string means it has one but nothing to
// show, as with a countdown that does not parse.
std::optional<QString> functionText(
    const TemplateElement& e, const QDateTime& now, std::optional<std::chrono::milliseconds> elapsed)
{
    switch (e.textFn) {
    case TextFn::none: return std::nullopt;
    case TextFn::clock: {
        QStringList parts;
        // An empty date or time is left out, so no separator dangles when just one of them is
        // shown.
        for (const QString& part : {formatDate(now, e.dateFormat), formatTime(now, e.timeFormat, e.hour24)})
            if (!part.isEmpty())
                parts << part;
        return parts.join(QStringLiteral("  "));
    }
    case TextFn::countdown: break;
    }
    if (e.timer) {
        const auto duration = parseTimer(e.countdownTo);
        if (!duration)
            return QString();
        const qint64 r = (*duration - elapsed.value_or(std::chrono::milliseconds(0))).count();
        if (r < 0)
            return QStringLiteral("00:00");
        // Rounds up, unlike countdownText, so a 10:00 timer starts on "10:00" and reaches "00:00"
        // just when the duration is used up. With r = 599001, (599001 + 999) / 1000 is still 600.
        return clockOf((r + 999) / 1000);
    }
    const std::optional<QTime> time = parseTimeOfDay(e.countdownTo);
    if (!time)
        return QString();
    // The time is placed on the day of `now`: once passed, the text stays "00:00" until midnight
    // and then counts toward the new day's occurrence.
    const QDateTime target(now.date(), *time, now.timeSpec());
    if (!target.isValid())
        return QString();
    return countdownText(now, target);
}

QString truncateText(const QString& text, int n)
{
    // Zero or less means no limit.
    if (n <= 0)
        return text;
    // Counts grapheme clusters rather than UTF-16 units, so the cut cannot fall between a letter
    // and its combining accent or inside a surrogate pair.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = -1;
    // Runs on to the end, as only the full count tells whether anything must go: "abcd" with n = 4
    // notes a cut but comes back whole.
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == n)
            cut = finder.position();
    }
    if (count <= n)
        return text;
    QString out = text.left(cut);
    // Spaces before the cut are dropped: "Jean 3" with n = 5 gives "Jean…", not "Jean …".
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    return out + QStringLiteral("…");
}

std::optional<QString> logicalNameOf(const TemplateElement& element)
{
    if (bindingOf(element) != ElementBinding::linked)
        return std::nullopt;
    const QString t = element.text.trimmed();
    // Drops one character at each end, relying on bindingOf to answer linked just for text in
    // braces.
    return t.mid(1, t.size() - 2);
}

} // namespace sorel
