/*
 * Turns what is typed, chosen or dragged on the screen settings pages into new values, and builds
 * the labels, monitor map and sample frames shown there. The editing functions take the current
 * screen, pin or settings by const reference and return a changed copy, so nothing takes effect
 * until the caller keeps the result. Typed numbers pass through one parser and are then clamped by
 * the function that applies them. Labels and monitor tiles find a screen's monitor through the
 * same resolveDisplay call, so they agree on where an output appears.
 */
#include "core/controllers/screens/screen_editing.h"

#include "core/app/translations.h"

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {

// Pin coordinates are fractions of the box, so a corner may lie up to half a box outside on either
// side.
constexpr double pinMinimum = -0.5;
constexpr double pinMaximum = 1.5;
constexpr std::int64_t splitCountMax = 20;

// Surrounding spaces are accepted. Empty text, "12.5" or a number too large for 64 bits gives
// nullopt, so callers can tell bad input from a real 0.
std::optional<std::int64_t> integerOf(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// "Par phrases" / "Par lignes" keep a usable count (a negative one read from an edited file becomes 1); the whole
// paragraph or stanza is 0.
std::int64_t splitChoice(std::int64_t current, bool split)
{
    // With split on, 0 becomes 1 and 5 stays 5. The upper limit is not applied here: 25 stays 25.
    return split ? std::max<std::int64_t>(current, 1) : 0;
}

std::int64_t splitCount(std::int64_t count)
{
    // The lowest result is 1, so a typed 0 cannot switch splitting off; that goes through
    // splitChoice.
    return std::clamp<std::int64_t>(count, 1, splitCountMax);
}

const QString sampleVersion = QStringLiteral("Louis Segond 1910");
const QString sampleAbbreviation = QStringLiteral("LSG");

// The strings, fields and band are taken by value and moved into the content, which gets exactly
// one band.
ProjectedContent sampleContent(ProjectionLayer layer, QString key, QString title, QMap<QString, QString> fields,
                               ProjectedBand band)
{
    ProjectedContent content;
    content.layer = layer;
    content.key = std::move(key);
    content.title = std::move(title);
    content.fields = std::move(fields);
    content.bands = {std::move(band)};
    return content;
}

// The samples are fixed French texts and are not translated.
std::optional<ProjectedContent> sampleContentOf(ProjectionLayer layer)
{
    switch (layer) {
    case ProjectionLayer::bible:
        return sampleContent(layer, QStringLiteral("ex-bible"), QStringLiteral("Jean 3:16"),
            {{QStringLiteral("livre"), QStringLiteral("Jean")},
                {QStringLiteral("chapitre"), QStringLiteral("3")},
                {QStringLiteral("versets"), QStringLiteral("16")},
                {QStringLiteral("reference"), QStringLiteral("Jean 3:16")},
                {QStringLiteral("version"), sampleVersion},
                {QStringLiteral("abreviation"), sampleAbbreviation}},
            ProjectedBand{QStringLiteral("fr"),
                QStringLiteral("Car Dieu a tant aimé le monde qu'il a donné son Fils unique, afin que quiconque "
                               "croit en lui ne périsse point, mais qu'il ait la vie éternelle."),
                false, {}, false});
    case ProjectionLayer::cantiques:
        return sampleContent(layer, QStringLiteral("ex-cantique"), QStringLiteral("12. Grâce infinie"),
            {{QStringLiteral("titre"), QStringLiteral("Grâce infinie")},
                {QStringLiteral("numero"), QStringLiteral("12")},
                {QStringLiteral("recueil"), QStringLiteral("A-S")}},
            ProjectedBand{QString(),
                QStringLiteral("Grâce infinie, ô don si doux,\nQui vient chercher les égarés."), false, {}, false});
    case ProjectionLayer::citations:
        return sampleContent(layer, QStringLiteral("ex-citation"), QStringLiteral("Titre du sermon"),
            {{QStringLiteral("titre"), QStringLiteral("Titre du sermon")},
                {QStringLiteral("reference"), QStringLiteral("« Titre du sermon » §4")},
                {QStringLiteral("date"), QStringLiteral("27/11/1965")},
                {QStringLiteral("paragraphe"), QStringLiteral("§4")},
                {QStringLiteral("annee"), QStringLiteral("1965")},
                {QStringLiteral("code"), QStringLiteral("65-1127")},
                {QStringLiteral("orateur"), QStringLiteral("Orateur")},
                {QStringLiteral("type"), QStringLiteral("Sermon")},
                {QStringLiteral("lieu"), QStringLiteral("Salle, Ville, Pays")},
                {QStringLiteral("salle"), QStringLiteral("Salle")},
                {QStringLiteral("ville"), QStringLiteral("Ville")},
                {QStringLiteral("pays"), QStringLiteral("Pays")},
                {QStringLiteral("langue"), QStringLiteral("Français")}},
            ProjectedBand{QStringLiteral("fr"),
                QStringLiteral("Exemple de paragraphe d'un sermon, tel qu'il sera projeté."), false, {}, false});
    case ProjectionLayer::agenda: {
        // Built once because the same two lines, starting with "Jean 3:16-18 (LSG)", serve as both
        // a field and the band's text.
        const QString references = QStringLiteral("Jean 3:16-18 (") + sampleAbbreviation
            + QStringLiteral(")\n« Titre du sermon » §4 27/11/1965");
        return sampleContent(layer, QStringLiteral("ex-agenda"), QStringLiteral("Culte du dimanche"),
            {{QStringLiteral("type"), QStringLiteral("citations")},
                {QStringLiteral("titre"), QStringLiteral("Culte du dimanche")},
                {QStringLiteral("date"), QStringLiteral("04/01/2026")},
                {QStringLiteral("references"), references},
                {QStringLiteral("suite"), QStringLiteral("Suite 1")},
                {QStringLiteral("carte"), QStringLiteral("2")},
                {QStringLiteral("cartes"), QStringLiteral("2")},
                {QStringLiteral("titre_1"), QStringLiteral("Lectures du jour")},
                {QStringLiteral("titre_2"), QStringLiteral("Prédication")},
                {QStringLiteral("titre_3"), QStringLiteral("Sainte-Cène")}},
            ProjectedBand{QString(), references, false, {}, true});
    }
    // Layers without sample content end here. The announcement layer is one of them; sampleFrame
    // gives it a message and a countdown instead.
    default:
        return std::nullopt;
    }
}

} // namespace

// Blank text keeps the present name, so clearing the field never leaves a screen nameless. Other
// text is stored trimmed.
OutputScreen withTypedName(const OutputScreen& screen, const QString& text)
{
    OutputScreen next = screen;
    if (!text.trimmed().isEmpty())
        next.name = text.trimmed();
    return next;
}

// Follows the same rule as the screen name: blank input leaves the stream name alone.
OutputScreen withTypedNdiName(const OutputScreen& screen, const QString& text)
{
    OutputScreen next = screen;
    if (!text.trimmed().isEmpty())
        next.ndiName = text.trimmed();
    return next;
}

OutputScreen asNdiStream(const OutputScreen& screen, std::int64_t width, std::int64_t height, std::int64_t rateN,
                         std::int64_t rateD)
{
    OutputScreen next = screen;
    next.kind = OutputKind::ndi;
    next.width = width;
    next.height = height;
    next.rateN = rateN;
    next.rateD = rateD;
    // A name is made up only when there is none: a screen called "Public" becomes "SOREL
    // (Public)". Once set it is kept, so renaming the screen later does not change the stream's
    // name.
    if (next.ndiName.isEmpty())
        next.ndiName = QStringLiteral("SOREL (") + screen.name + QLatin1Char(')');
    return next;
}

// Size and rate stay as they were, since no particular monitor is known yet.
OutputScreen asAutomaticDisplay(const OutputScreen& screen)
{
    OutputScreen next = screen;
    next.kind = OutputKind::display;
    next.displayId = QStringLiteral("auto");
    return next;
}

OutputScreen asDisplay(const OutputScreen& screen, const OutputDisplay& display)
{
    OutputScreen next = screen;
    next.kind = OutputKind::display;
    next.displayId = display.id;
    // The screen takes the monitor's size, rounded to whole units because the rectangle holds
    // floating-point values. The frame rate is not changed.
    next.width = std::llround(display.rect.width());
    next.height = std::llround(display.rect.height());
    return next;
}

// Only the kind changes, so the monitor id, size and stream name are still there if the screen is
// put back in use.
OutputScreen asReserved(const OutputScreen& screen)
{
    OutputScreen next = screen;
    next.kind = OutputKind::none;
    return next;
}

CustomSizeTexts customSizeTexts(const OutputScreen& screen)
{
    // A denominator of 0 or less is not divided by; the numerator then counts as the rate itself.
    // The text is a whole number: 30000/1001 is about 29.97 and shows as "30".
    const double fps = screen.rateD > 0 ? double(screen.rateN) / double(screen.rateD) : double(screen.rateN);
    return {QString::number(screen.width), QString::number(screen.height), QString::number(std::llround(fps))};
}

std::optional<OutputScreen> withCustomSize(const OutputScreen& screen, const CustomSizeTexts& typed)
{
    const auto width = integerOf(typed.width);
    const auto height = integerOf(typed.height);
    const auto fps = integerOf(typed.fps);
    // One unreadable field refuses the whole entry, so a size is never applied in part.
    if (!width || !height || !fps)
        return std::nullopt;
    // Numbers out of range are pulled to the nearest limit, not refused: 10000 × 20 at 0 becomes
    // 7680 × 64 at 1. The rate is stored over a denominator of 1, so it is always whole here.
    return asNdiStream(screen, std::clamp<std::int64_t>(*width, 64, 7680), std::clamp<std::int64_t>(*height, 64, 4320),
                       std::clamp<std::int64_t>(*fps, 1, 120), 1);
}

CornerPin draggedPin(const CornerPin& pin, int corner, QPointF delta, QSizeF box)
{
    // A corner outside 0 to 3 would index past the array, and an empty box would divide by zero;
    // the pin is returned unchanged.
    if (corner < 0 || corner > 3 || box.width() <= 0 || box.height() <= 0)
        return pin;
    const PinPoint& point = pin.corners[std::size_t(corner)];
    // The delta is in the box's units and is added to the corner as given in pin. In a box 400
    // wide, a corner at x = 0 dragged by 100 lands at 0.25, and dragged by -300 it stops at -0.5
    // rather than -0.75.
    return pin.moved(corner, PinPoint{std::clamp(point.x + delta.x() / box.width(), pinMinimum, pinMaximum),
                                      std::clamp(point.y + delta.y() / box.height(), pinMinimum, pinMaximum)});
}

ColorSliderRange colorSliderRange(int row)
{
    // The middle of the slider is 0 for the first row and 1 for the others.
    return row == 0 ? ColorSliderRange{-1, 1} : ColorSliderRange{0, 2};
}

QString percentLabel(double value)
{
    // Rounds to the nearest whole percent: 1.234 gives "123 %".
    return QString::number(std::llround(value * 100)) + QStringLiteral(" %");
}

std::optional<std::int64_t> submittedCount(const QString& text, std::int64_t current)
{
    const auto value = integerOf(text);
    // Unreadable and unchanged input both give nullopt, meaning there is nothing to store. No
    // range is checked: with 3 current, "50" returns 50, which withSermonSentences or
    // withSongSentences then cuts to 20.
    if (!value || *value == current)
        return std::nullopt;
    return value;
}

ProjectionSettings withSermonSplit(const ProjectionSettings& settings, bool bySentences)
{
    ProjectionSettings next = settings;
    // Switching the split off overwrites the count with 0, so a former 5 is lost and switching on
    // again starts at 1.
    next.sermonSentences = splitChoice(settings.sermonSentences, bySentences);
    return next;
}

ProjectionSettings withSermonSentences(const ProjectionSettings& settings, std::int64_t count)
{
    ProjectionSettings next = settings;
    next.sermonSentences = splitCount(count);
    return next;
}

ProjectionSettings withSongSplit(const ProjectionSettings& settings, bool byLines)
{
    ProjectionSettings next = settings;
    // The choice by lines uses the field songSentences, with the same rule as sermons: 0 for the
    // whole stanza, otherwise at least 1.
    next.songSentences = splitChoice(settings.songSentences, byLines);
    return next;
}

ProjectionSettings withSongSentences(const ProjectionSettings& settings, std::int64_t count)
{
    ProjectionSettings next = settings;
    next.songSentences = splitCount(count);
    return next;
}

ProjectionSettings withMaxVerses(const ProjectionSettings& settings, std::int64_t count)
{
    ProjectionSettings next = settings;
    next.maxVerses = std::clamp(count, ProjectionSettings::maxVersesMin, ProjectionSettings::maxVersesMax);
    // Setting a verse count also resets maxChars to 0, even if the count itself does not change.
    next.maxChars = 0;
    return next;
}

QString displayLabel(const OutputDisplay& display, const QString& language)
{
    // The pattern is translated before its placeholders are filled, so a translation may reorder
    // them. A primary monitor can read "Écran 1 – 1920 × 1080 (principal)".
    const QString label = translate(QStringLiteral("Écran {n} – {l} × {h}"), language,
        {{QStringLiteral("n"), display.number},
            {QStringLiteral("l"), qlonglong(std::llround(display.rect.width()))},
            {QStringLiteral("h"), qlonglong(std::llround(display.rect.height()))}});
    return display.primary ? label + translate(QStringLiteral(" (principal)"), language) : label;
}

QString outputLabel(const OutputScreen& screen, const std::vector<OutputDisplay>& displays, const QString& language)
{
    switch (screen.kind) {
    case OutputKind::none:
        return translate(QStringLiteral("Non configuré"), language);
    case OutputKind::ndi:
        return translate(QStringLiteral("NDI « {nom} » · {format}"), language,
                         {{QStringLiteral("nom"), screen.ndiName}, {QStringLiteral("format"), screen.formatLabel()}});
    case OutputKind::display:
        // Display outputs are handled below, where the text depends on whether a monitor is found.
        break;
    }
    // An empty id counts as automatic, just like "auto". This decides both the prefix and which
    // message appears when no monitor is found.
    const bool automatic = screen.displayId.isEmpty() || screen.displayId == u"auto";
    const std::optional<OutputDisplay> display = resolveDisplay(screen, displays);
    if (!display)
        return translate(automatic ? QStringLiteral("Automatique : aucun écran secondaire")
                                   : QStringLiteral("Écran débranché"),
                         language);
    return (automatic ? QStringLiteral("Auto · ") : QString()) + displayLabel(*display, language);
}

std::vector<MonitorTile> monitorTiles(const ScreenSetup& setup, const std::vector<OutputDisplay>& displays, QSizeF area,
                                      const QString& language)
{
    std::vector<MonitorTile> tiles;
    QRectF desktop;
    // Gives the smallest rectangle around all the monitors. Its origin need not be 0,0, as a
    // monitor may sit left of or above the primary one.
    for (const OutputDisplay& display : displays)
        desktop = desktop.united(display.rect);
    // Without this check the scale below could divide by zero; the caller gets an empty list
    // instead.
    if (displays.empty() || desktop.width() <= 0 || desktop.height() <= 0 || area.isEmpty())
        return tiles;
    // The smaller ratio fits the whole desktop without distorting it. Two 1920 × 1080 monitors
    // side by side in a 384 × 216 area give min(0.1, 0.2) = 0.1, and the map, 384 × 108, is
    // centred with a vertical offset of 54.
    const double scale = std::min(area.width() / desktop.width(), area.height() / desktop.height());
    const QPointF offset((area.width() - desktop.width() * scale) / 2, (area.height() - desktop.height() * scale) / 2);
    for (const OutputDisplay& display : displays) {
        MonitorTile tile;
        tile.id = display.id;
        tile.primary = display.primary;
        // Subtracting the desktop's origin brings negative positions into the area. In that
        // example the second monitor lands at 192, 54 with size 192 × 108, and the gap then
        // reduces it to 188 × 104 at 194, 56.
        const QRectF scaled((display.rect.x() - desktop.x()) * scale + offset.x(),
                            (display.rect.y() - desktop.y()) * scale + offset.y(), display.rect.width() * scale,
                            display.rect.height() * scale);
        // A gap between monitors that touch on the desktop.
        tile.box = scaled.adjusted(2, 2, -2, -2);
        tile.label = displayLabel(display, language);
        // Audience screens are listed before stage screens on each tile, whatever monitor they
        // use.
        for (const ScreenRole role : {ScreenRole::audience, ScreenRole::stage})
            for (const OutputScreen& screen : setup.of(role)) {
                // Streams and reserved screens have no monitor, so they appear on no tile.
                const std::optional<OutputDisplay> shownOn =
                    screen.kind == OutputKind::display ? resolveDisplay(screen, displays) : std::nullopt;
                if (shownOn && shownOn->id == display.id)
                    tile.outputs << translate(QStringLiteral("{role} : {nom}"), language,
                                              {{QStringLiteral("role"), translate(role == ScreenRole::audience
                                                                                      ? QStringLiteral("Public")
                                                                                      : QStringLiteral("Scène"),
                                                                                  language)},
                                               {QStringLiteral("nom"), screen.name}});
            }
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

QString sampleAnnouncementMessage()
{
    // This is the untranslated text; sampleFrame passes it to translate as the source string.
    return QStringLiteral("Bienvenue ! Le culte commence à 10 h.");
}

ScreenFrame sampleFrame(ProjectionLayer layer, const QDateTime& now, const QString& language)
{
    ScreenFrame frame;
    frame.background = true;
    frame.black = false;
    frame.announcementRev = 0;
    // A layer without a sample leaves contents empty rather than holding an empty entry.
    if (auto content = sampleContentOf(layer))
        frame.contents.emplace(layer, *content);
    if (layer == ProjectionLayer::annonces) {
        frame.message = translate(sampleAnnouncementMessage(), language);
        // The countdown ends 300 seconds, or five minutes, after the time passed in, so the
        // caller's clock decides what it shows.
        frame.countdownTarget = now.addSecs(300);
    }
    return frame;
}

} // namespace sorel
