/*
 * Turns the Bible controller's state into what a page can draw, and the page's actions into calls
 * on the controller, the chapter pane, the annotations and the projection. `stateMoved` copies
 * each new state into `state_`, and `layOut` derives from it plain paragraphs, style runs, link
 * ranges and notes that the row getters then read by index. Annotation colours and selection are
 * not part of that layout; they are read when asked for. Controller tasks run detached, and those
 * whose answer the page needs carry a ticket, so that a late answer is dropped.
 */
#include "app/controllers/bibles/bible_page_model.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/agendas/agenda_actions.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/bibles/bible_annotations_controller.h"
#include "core/controllers/bibles/bible_controller.h"
#include "core/controllers/bibles/bible_page.h"
#include "core/controllers/bibles/bible_projection.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/error.h"
#include "core/models/markup/markup.h"
#include "core/models/settings/app_settings.h"
#include "core/models/theme/sorel_colors.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_providers.h"
#include "core/services/bibles/bible_links.h"
#include "core/models/bibles/bible_references.h"
#include "core/services/interface_state/state_store.h"
#include "core/controllers/library/category_controller.h"
#include "core/session/bible_providers.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "app/services/native_file_dialog.h"
#include "ui/markup_choices.h"

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>

#include <algorithm>

namespace sorel::app {

namespace {

// A provider that throws `SorelError` counts as absent: the failure is logged and null returned,
// as for a null scope. Other exceptions pass through. Callers therefore have to test the result.
template <typename T>
std::shared_ptr<T> readIfAny(ProviderScope* scope, const Provider<T>& provider)
{
    try {
        return scope ? scope->read(provider) : nullptr;
    } catch (const SorelError& error) {
        qWarning("%s : %s", qPrintable(provider.name()), qPrintable(error.message()));
        return nullptr;
    }
}

// The verse text's size at a font scale of 1.
constexpr double verseFontSize = 18.5;

// The given alpha replaces the one in `colour`, whatever that was.
QColor argbColour(json::Argb colour, double alpha)
{
    QColor c = QColor::fromRgba(colour);
    c.setAlphaF(float(alpha));
    return c;
}

// A markup span's look as a styled run of the selectable text (without its range).
QVariantMap spanStyle(const MarkupTextStyle& style, double baseSize)
{
    QVariantMap run;
    if (style.color)
        run.insert(QStringLiteral("color"), QColor::fromRgba(*style.color));
    // A weight below 600 is passed on as an explicit false, while a span without a weight leaves
    // the key out and the text's own weight stands.
    if (style.weight)
        run.insert(QStringLiteral("bold"), *style.weight >= 600);
    if (style.italic)
        run.insert(QStringLiteral("italic"), *style.italic);
    if (style.underline)
        run.insert(QStringLiteral("underline"), true);
    // Only a size that really differs from the base is carried, rounded to a whole number. With a
    // base of 18.5, a note mark at 0.78 of it is 14.43 and becomes 14.
    if (style.fontSize && qAbs(*style.fontSize - baseSize) > 0.01)
        run.insert(QStringLiteral("size"), qRound(*style.fontSize));
    return run;
}

// Takes its argument by value, so the caller's list keeps its order. The sorted copy is what
// `std::binary_search` and `front()` rely on below.
std::vector<std::int64_t> ascending(std::vector<std::int64_t> verses)
{
    std::sort(verses.begin(), verses.end());
    return verses;
}

QList<int> asInts(const std::vector<std::int64_t>& verses)
{
    QList<int> out;
    for (const std::int64_t verse : verses)
        out << int(verse);
    return out;
}

} // namespace

BiblePageModel::BiblePageModel(ProviderScope* scope, QString category, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , category_(std::move(category))
    , bible_(readIfAny(scope, bibleControllerProvider()(category_)))
    , projection_(readIfAny(scope, projectionControllerProvider()))
    , settings_(readIfAny(scope, settingsControllerProvider()))
    , projectionMode_(readIfAny(scope, projectionModeProvider()))
    , readingState_(readIfAny(scope, readingStateStoreProvider()))
    , api_(readIfAny(scope, apiClientProvider()))
    , libraryCategories_(readIfAny(scope, categoriesProvider()))
{
    // Without a controller nothing is connected and `pane_` stays null; `error` then reports that
    // no Bible is available, and `loading` is false.
    if (!bible_)
        return;
    // The lambda may be called long after construction, so it holds the scope weakly; a destroyed
    // scope gives `readIfAny` a null pointer and the pane no annotations.
    QPointer<ProviderScope> annotationsScope = scope_;
    // The pane receives the projection as a raw pointer, so it must not use it beyond the life of
    // `projection_`.
    pane_ = std::make_unique<BibleChapterPane>(BibleChapterPane::Sources{
        bible_,
        [annotationsScope](const QString& id) -> std::shared_ptr<BibleAnnotationsController> {
            return readIfAny(annotationsScope.data(), bibleAnnotationsProvider()(id));
        },
        projection_.get(), readingState_});
    // The first state is copied and laid out before any signal is connected, so the getters have
    // rows at once and `stateMoved` has something to compare with.
    state_ = bible_->current();
    layOut();
    connect(bible_.get(), &StateNotifierBase::stateChanged, this, &BiblePageModel::stateMoved);
    if (projection_) {
        // Empty means that no settings have been seen yet: the first `projectionMoved` records
        // them without refreshing the projection.
        settingsSignature_ = QString();
        connect(projection_.get(), &StateNotifierBase::stateChanged, this, &BiblePageModel::projectionMoved);
    }
    if (settings_)
        connect(settings_.get(), &SettingsController::changed, this, [this] {
            // The theme and the font scale are baked into the styled rows, so they are laid out
            // again. Such a change leaves the texts alone, and `changed` is then enough.
            const bool rowsMoved = layOut();
            Q_EMIT changed();
            if (rowsMoved)
                Q_EMIT paragraphsChanged();
        });
    if (projectionMode_)
        connect(projectionMode_.get(), &StateNotifierBase::stateChanged, this, &BiblePageModel::changed);
    // Comes last because it asks the pane, created above, for the open chapter's annotations.
    followChapter();
}

BiblePageModel::~BiblePageModel() = default;

// Loading means neither a value nor an error yet; a failed load is therefore not shown as loading.
bool BiblePageModel::loading() const { return bible_ && !bible_->state().value && bible_->state().error.isEmpty(); }

QString BiblePageModel::error() const
{
    return bible_ ? bible_->state().error : sorel::tr(QStringLiteral("Bibles indisponibles sans profil ouvert."));
}

void BiblePageModel::stateMoved()
{
    // A full copy of the previous state, since the tests below need old and new values side by
    // side.
    const BibleState before = state_;
    state_ = bible_->current();
    // The message stays in the state across later changes, so it is shown only when it differs
    // from the one before.
    if (state_.message && state_.message != before.message)
        Q_EMIT snack(*state_.message);
    // Another version of the same chapter counts as a new chapter too, as its verses and
    // annotations have to be followed afresh.
    const bool chapterChanged =
        state_.chapter != before.chapter || state_.book != before.book || state_.code != before.code;
    // A changed `flash` value asks for the selected verse to be pointed out, even when that verse
    // was already selected; without a selected verse there is nothing to point at.
    const bool flash = state_.flash != before.flash && state_.selectedVerse.has_value();
    // The verse a reference or a hit opened stays marked until another verse or chapter is chosen.
    if (flash)
        target_ = state_.selectedVerse;
    else if (chapterChanged || state_.selectedVerse != before.selectedVerse)
        target_.reset();
    // Done before `changed` is emitted, so that views rereading the page get the new chapter's
    // annotations and not those of the chapter just left.
    if (chapterChanged)
        followChapter();
    // The rows' styles go first, so that new rows are drawn once, with their own styles.
    const bool rowsMoved = layOut();
    Q_EMIT changed();
    if (rowsMoved)
        Q_EMIT paragraphsChanged();
    // Scrolling is asked for only when the chapter, the verse or the narrowing to `only` moved, or
    // on a flash. Other state changes, such as a new search result, leave the scroll position
    // alone.
    if (chapterChanged || flash || state_.selectedVerse != before.selectedVerse || state_.only != before.only) {
        Q_EMIT revealVerse(chapterChanged, flash);
        // The selected verse is staged only once the pane reports its reading position restored.
        if (pane_->restored())
            pane_->stageSelected();
    }
}

void BiblePageModel::followChapter()
{
    // The old chapter's annotations may live on elsewhere; without this their changes would still
    // reach the page.
    disconnect(annotationsWatch_);
    annotations_ = pane_ ? pane_->annotations() : nullptr;
    // Records the colours the chapter starts with, so that opening it does not by itself refresh
    // the projection; only a later change of colour does.
    colorsSent_ = annotationsNow().colors;
    if (!annotations_)
        return;
    // Selection, notes and colours all arrive through this one signal. The selection is saved each
    // time, but the projected verse is rebuilt only when the colours differ from those last sent.
    annotationsWatch_ = connect(annotations_.get(), &StateNotifierBase::stateChanged, this, [this] {
        const BibleAnnotations now = annotationsNow();
        pane_->saveSelection();
        if (now.colors != colorsSent_) {
            colorsSent_ = now.colors;
            // The content is optional: when none can be built for the selected verse, the
            // projection is left as it is.
            if (projection_)
                if (auto content = bibleVerseContent(bibleChapterView(state_), state_.selectedVerse,
                                                     projection_->state().settings, now.colors))
                    projection_->refresh(*content);
        }
        Q_EMIT changed();
    });
}

void BiblePageModel::projectionMoved()
{
    const ProjectionSettings& s = projection_->state().settings;
    // The projection signals for much more than its settings, for instance going live or freezing.
    // These four values joined into one string tell whether something that shapes the verse's
    // content has changed; a setting to be followed as well has to be added here.
    const QString signature = QStringLiteral("%1|%2|%3|%4")
                                  .arg(s.showAnnotations)
                                  .arg(s.maxVerses)
                                  .arg(s.maxChars)
                                  .arg(s.verseNumbers);
    // The projected verse is rebuilt only if an earlier signature exists and differs, which spares
    // the projection a refresh on its other state changes.
    if (!settingsSignature_.isEmpty() && signature != settingsSignature_ && hasBible())
        if (auto content = bibleVerseContent(bibleChapterView(state_), state_.selectedVerse, s, annotationsNow().colors))
            projection_->refresh(*content);
    settingsSignature_ = signature;
    Q_EMIT changed();
}

BibleAnnotations BiblePageModel::annotationsNow() const
{
    // Without annotations an empty value stands in, so callers see no selection, no colours and no
    // notes and need no null test.
    return annotations_ ? annotations_->current() : BibleAnnotations{};
}

QString BiblePageModel::bibleName() const
{
    const auto bible = state_.current();
    return bible ? bible->name : QString();
}

QString BiblePageModel::shortName() const
{
    const auto bible = state_.current();
    if (!bible)
        return {};
    // The abbreviation is optional in a Bible's data, and the full name takes its place when it is
    // empty.
    return bible->abbreviation.isEmpty() ? bible->name : bible->abbreviation;
}

QVariantList BiblePageModel::bibles() const
{
    QVariantList rows;
    for (const BibleInfo& bible : state_.bibles)
        rows << QVariantMap{{QStringLiteral("code"), bible.code},
                            {QStringLiteral("name"), bible.name},
                            {QStringLiteral("badge"), bibleVersionCode(bible)},
                            {QStringLiteral("selected"), state_.code == bible.code}};
    return rows;
}

QVariantList BiblePageModel::bookGroups(const QString& filter) const
{
    QVariantList groups;
    // Filtering and grouping happen in `bibleBookGroups`; its headings are translated here, on
    // each call, while book names are used as the Bible gives them.
    for (const BibleBookGroup& group : bibleBookGroups(state_.books, filter)) {
        QVariantList books;
        for (const BibleBook& book : group.books)
            books << QVariantMap{{QStringLiteral("number"), book.number},
                                 {QStringLiteral("name"), book.name},
                                 {QStringLiteral("chapters"), book.chapterCount},
                                 {QStringLiteral("selected"), state_.book == book.number}};
        groups << QVariantMap{{QStringLiteral("heading"), sorel::tr(group.heading)}, {QStringLiteral("books"), books}};
    }
    return groups;
}

int BiblePageModel::firstBookMatching(const QString& filter) const
{
    // Takes the first match in the order of the Bible's own books, and -1 when none matches.
    for (const BibleBook& book : state_.books)
        if (bibleBookMatches(book, filter))
            return book.number;
    return -1;
}

QString BiblePageModel::heading() const { return bibleChapterHeading(bibleChapterView(state_)); }

QString BiblePageModel::emptyChapterText() const
{
    const auto bible = state_.current();
    return sorel::tr(QStringLiteral("Le texte de {version} s'affichera ici, chargé depuis votre base de versets."),
              {{QStringLiteral("version"), bible ? bible->name : sorel::tr(QStringLiteral("cette version"))}});
}

// Splits marked-up text into styled spans and pairs each with its link address, empty for ordinary
// text. Links are searched in the text without its markup, so a reference is found even where the
// markup cuts through it, and their offsets count plain characters.
QList<std::pair<MarkupSpan, QString>> BiblePageModel::linkedSpans(const QString& markup, double baseSize) const
{
    const QList<MarkupRun> runs = parseMarkup(markup);
    QString plain;
    for (const MarkupRun& run : runs)
        plain += run.text;
    // The open book and chapter are passed along with the text, with 0 standing for no open book.
    const QList<BibleLink> found = findBibleLinks(plain, state_.books, state_.book.value_or(0), state_.chapter);
    QList<MarkupLink> links;
    for (const BibleLink& link : found)
        links << MarkupLink{link.start, link.end};
    // Dereferenced without a test for the end: the ranges asked about are those built from `found`
    // just above, so one of them has to match.
    auto linkOf = [&](const MarkupLink& link) {
        return *std::find_if(found.begin(), found.end(),
                             [&](const BibleLink& l) { return l.start == link.start && l.end == link.end; });
    };
    // Each link's tap names its address, which the views carry instead of a callback.
    QString tapped;
    const auto spans = linkedMarkupSpans(
        runs, links,
        [&](const MarkupLink& link) {
            MarkupTextStyle style;
            style.color = scriptureColour();
            // A note's mark is smaller and bold, at 0.78 of the base size; a passage is underlined
            // at the text's size. Both take the theme's scripture colour.
            if (std::holds_alternative<NoteLink>(linkOf(link).target)) {
                style.weight = 600;
                style.fontSize = baseSize * 0.78;
            } else {
                style.underline = true;
            }
            return style;
        },
        std::nullopt,
        [&](const MarkupLink& link) -> std::function<void()> {
            const BibleLink target = linkOf(link);
            QString href;
            // Gives addresses such as "note:12" or "passage:43:3:16", which `openLink` splits
            // again at the colons. A change of form has to be made in both places.
            if (const auto* note = std::get_if<NoteLink>(&target.target))
                href = QStringLiteral("note:%1").arg(note->note);
            else if (const auto* passage = std::get_if<PassageLink>(&target.target))
                href = QStringLiteral("passage:%1:%2:%3").arg(passage->book).arg(passage->chapter).arg(passage->verse);
            // Holds `tapped` by reference, so these callbacks are valid only until this method
            // returns; the loop below calls them at once and only the address leaves.
            return [&tapped, href] { tapped = href; };
        },
        baseSize);
    QList<std::pair<MarkupSpan, QString>> out;
    for (const MarkupSpan& span : spans) {
        // Cleared for each span, or ordinary text after a link would inherit the link's address.
        tapped.clear();
        if (span.onTap)
            span.onTap();
        out.append({span, tapped});
    }
    return out;
}

QString BiblePageModel::html(const QString& markup, double baseSize) const
{
    QString out;
    for (const auto& [span, href] : linkedSpans(markup, baseSize)) {
        const QString piece = ui::markupSpanHtml(span.text, span.style);
        // The anchor's own underline is switched off because the piece inside already carries the
        // span's style; otherwise note marks would be underlined too.
        out += href.isEmpty() ? piece
                              : QStringLiteral("<a href=\"%1\" style=\"text-decoration:none\">%2</a>").arg(href, piece);
    }
    return out;
}

// Rebuilds the rows and notes if something they depend on has changed, and returns whether the
// paragraphs' texts differ. False does not mean that nothing was rebuilt: a new theme or scale
// replaces the styles under the same texts, which is why callers emit `changed` in either case.
bool BiblePageModel::layOut()
{
    const double scale = fontScale();
    // Anything but the light theme counts as dark, also when there are no settings.
    // `scriptureColour` uses the same test, and the two must agree because that colour is stored
    // in the rows.
    const bool dark = settings_ ? settings_->state().themeMode != ThemeMode::light : true;
    // The books are compared as well, since links are recognised with their help. Selection, flash
    // and search results are left out, so that tapping a verse does not lay the whole chapter out
    // again.
    if (laidOutScale_ == scale && laidOutDark_ == dark && laidOutFrom_.verses == state_.verses &&
        laidOutFrom_.only == state_.only &&
        laidOutFrom_.books == state_.books && laidOutFrom_.book == state_.book &&
        laidOutFrom_.chapter == state_.chapter && laidOutFrom_.notes == state_.notes)
        return false;
    laidOutFrom_ = state_;
    laidOutScale_ = scale;
    laidOutDark_ = dark;
    const double size = verseFontSize * scale;
    QList<VerseRowLayout> rows;
    QStringList texts;
    for (const BibleVerse& verse : state_.shownVerses()) {
        VerseRowLayout row;
        row.verse = verse.verse;
        // A paragraph starts with the verse number and a space. Verse 16 gives "16 ", so its
        // `prefix` is 3 and the verse's own text begins at offset 3; run and link offsets count
        // from the paragraph's start, number included.
        QString text = QString::number(verse.verse) + u' ';
        row.prefix = int(text.size());
        for (const auto& [span, href] : linkedSpans(verse.text, size)) {
            const int start = int(text.size());
            text += span.text;
            const int end = int(text.size());
            // An empty span covers no characters and would give a run or link with an empty range.
            if (start == end)
                continue;
            QVariantMap run = spanStyle(span.style, size);
            // Recorded before the test for an empty style, so a link does not depend on having a
            // look of its own.
            if (!href.isEmpty())
                row.links.append({start, end, href});
            if (run.isEmpty())
                continue;
            run.insert(QStringLiteral("start"), start);
            run.insert(QStringLiteral("end"), end);
            row.runs << run;
        }
        texts << text;
        rows << row;
    }
    QVariantList notes;
    // Only notes that the shown verses cite and whose text is present are listed. Narrowing the
    // page to some verses therefore shortens the notes too.
    for (const int number : notesCitedIn(state_.shownVerses()))
        if (state_.notes.contains(number))
            notes << QVariantMap{{QStringLiteral("number"), number},
                                 {QStringLiteral("html"), html(state_.notes.value(number), 15 * scale)}};
    rows_ = rows;
    notes_ = notes;
    // Compared before `paragraphs_` is overwritten; the result tells the view whether its text has
    // to be replaced or only restyled.
    const bool moved = texts != paragraphs_;
    paragraphs_ = texts;
    return moved;
}

// One name per row, in the order of the paragraphs, as "verse:16" for verse 16.
QStringList BiblePageModel::paragraphNames() const
{
    QStringList names;
    for (const VerseRowLayout& row : rows_)
        names << QStringLiteral("verse:%1").arg(row.verse);
    return names;
}

// Collects the style runs of the whole page: for each row the number, then the runs stored by
// `layOut`, then the annotation marks. The marks are added here and not in `layOut`, so a new
// highlight or note costs no new layout.
QVariantList BiblePageModel::paragraphStyles() const
{
    const BibleAnnotations annotations = annotationsNow();
    const std::vector<std::int64_t> noted = ascending(annotations.versesWithNotes());
    QVariantList styles;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const VerseRowLayout& row = rows_[i];
        auto over = [&](int start, int end, QVariantMap run) {
            run.insert(QStringLiteral("paragraph"), int(i));
            run.insert(QStringLiteral("start"), start);
            run.insert(QStringLiteral("end"), end);
            styles << run;
        };
        // Covers the number without its space, so 0 to 2 for "16 ". The size is 0.72 of the verse
        // text but at least 12: at scale 1 it is 13.32, hence 13, and at scale 0.8 it would be 11
        // and is raised to 12.
        over(0, row.prefix - 1,
             {{QStringLiteral("color"), argbColour(scriptureColour(), 1)}, {QStringLiteral("bold"), true},
              {QStringLiteral("size"), std::max(12, qRound(0.72 * verseFontSize * fontScale()))}});
        for (const QVariant& run : row.runs) {
            // A stored run knows its range but not its paragraph, so the index is added to a copy
            // and the row stays untouched.
            QVariantMap map = run.toMap();
            map.insert(QStringLiteral("paragraph"), int(i));
            styles << map;
        }
        QVariantMap marks;
        // Highlight and note underline share one run from the end of the prefix to the end of the
        // paragraph, leaving the verse number unmarked. A verse with neither gets no run.
        if (const auto colour = annotations.colors.constFind(row.verse); colour != annotations.colors.constEnd())
            marks.insert(QStringLiteral("background"), argbColour(*colour, 0.32));
        // The annotation selection is drawn by the row's frame.
        if (std::binary_search(noted.begin(), noted.end(), std::int64_t(row.verse)))
            marks.insert(QStringLiteral("underline"), true);
        if (!marks.isEmpty())
            over(row.prefix, int(paragraphs_.value(i).size()), marks);
    }
    return styles;
}

int BiblePageModel::verseOfParagraph(int paragraph) const
{
    // An index outside the rows, as from a click beside the text, gives -1 rather than a verse.
    return paragraph >= 0 && paragraph < rows_.size() ? rows_[paragraph].verse : -1;
}

int BiblePageModel::paragraphOfVerse(int verse) const
{
    // A verse can be missing from the rows, for instance when the page is narrowed to others; the
    // answer is then -1. Row index and verse number are not interchangeable.
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_[i].verse == verse)
            return int(i);
    return -1;
}

QString BiblePageModel::linkAt(int paragraph, int offset) const
{
    if (paragraph < 0 || paragraph >= rows_.size())
        return {};
    // The end of a link is exclusive: one stored as 10 to 14 answers for offsets 10 to 13. Offsets
    // count from the start of the paragraph, as in `layOut`.
    for (const RowLink& link : rows_[paragraph].links)
        if (offset >= link.start && offset < link.end)
            return link.href;
    return {};
}

QVariantList BiblePageModel::verses() const
{
    const BibleAnnotations annotations = annotationsNow();
    const bool isLive = live();
    const std::vector<std::int64_t> noted = annotations.versesWithNotes();
    // Which verses are on screen is worked out from the key of the content in the Bible layer, and
    // only while the projection is live; otherwise no row is marked as projected.
    const QSet<int> projected = projection_ && isLive
                                    ? bibleProjectedVerses(bibleChapterView(state_),
                                                           [&]() -> std::optional<QString> {
                                                               const auto shown =
                                                                   projection_->state().contentOf(ProjectionLayer::bible);
                                                               return shown ? std::optional(shown->key) : std::nullopt;
                                                           }())
                                    : QSet<int>{};
    QVariantList rows;
    for (const VerseRowLayout& row : rows_) {
        // While live, no row is shown as selected, matching `selectionBarShown`, though the
        // annotations keep their selection.
        const bool selected = !isLive && std::find(annotations.selection.begin(), annotations.selection.end(),
                                                   row.verse) != annotations.selection.end();
        const bool hasNote = std::find(noted.begin(), noted.end(), row.verse) != noted.end();
        const auto colour = annotations.colors.constFind(row.verse);
        // The highlight is sent as "#AARRGGBB" text with the alpha `paragraphStyles` also uses, or
        // as an empty string for a verse without colour. An unset `target_` equals no verse, so no
        // row is then the target.
        rows << QVariantMap{{QStringLiteral("number"), row.verse},
                            {QStringLiteral("highlight"), colour == annotations.colors.constEnd()
                                                              ? QString()
                                                              : argbColour(*colour, 0.32).name(QColor::HexArgb)},
                            {QStringLiteral("selected"), selected},
                            {QStringLiteral("noted"), hasNote},
                            {QStringLiteral("projected"), projected.contains(row.verse)},
                            {QStringLiteral("target"), target_ == row.verse}};
    }
    return rows;
}

json::Argb BiblePageModel::scriptureColour() const
{
    return ThemeRoles::of(!settings_ || settings_->state().themeMode != ThemeMode::light).scripture;
}

double BiblePageModel::fontScale() const { return settings_ ? settings_->state().fontScale : 1.0; }

bool BiblePageModel::live() const { return projection_ && projection_->state().live; }

// Without this provider the mode counts as on, unlike the flags beside it, which are false when
// their source is absent.
bool BiblePageModel::projectionMode() const { return !projectionMode_ || projectionMode_->state(); }
bool BiblePageModel::frozen() const { return projection_ && projection_->state().frozen; }
bool BiblePageModel::textHidden() const { return projection_ && projection_->state().textHidden; }

void BiblePageModel::toggleProjection()
{
    // The page does not set its own flag: the projection's state change comes back through
    // `projectionMoved`, which makes the view reread it.
    if (projection_)
        projection_->toggle();
}

void BiblePageModel::toggleFreeze()
{
    if (projection_)
        projection_->toggleFreeze();
}

void BiblePageModel::toggleTextHidden()
{
    if (projection_)
        projection_->toggleTextHidden();
}

QVariantList BiblePageModel::hits() const
{
    QVariantList rows;
    for (const BibleHit& hit : state_.hits.value_or(QList<BibleHit>{})) {
        QString snippet;
        // Both kinds of part are escaped before the bold tags go round a match, so characters such
        // as "<" in a verse appear as text.
        for (const BibleSnippetPart& part : bibleSnippetParts(hit.snippet))
            snippet += part.match ? QStringLiteral("<b>%1</b>").arg(part.text.toHtmlEscaped()) : part.text.toHtmlEscaped();
        rows << QVariantMap{{QStringLiteral("reference"), hit.reference()}, {QStringLiteral("snippet"), snippet}};
    }
    return rows;
}

QString BiblePageModel::hitSummary() const
{
    // No search and a search without results both count as 0.
    return bibleHitCountLabel(state_.hits ? state_.hits->size() : 0, testamentLabel());
}

QString BiblePageModel::noHitText() const
{
    return sorel::tr(QStringLiteral("Rien trouvé pour « {texte} » dans {partie}."),
              {{QStringLiteral("texte"), state_.query}, {QStringLiteral("partie"), testamentLabel()}});
}

QString BiblePageModel::testamentLabel() const { return sorel::tr(bibleTestamentLabel(state_.testament)); }

bool BiblePageModel::atFirstChapter() const { return bibleNavBounds(state_).atFirst; }
bool BiblePageModel::atLastChapter() const { return bibleNavBounds(state_).atLast; }

QVariantList BiblePageModel::chapters() const
{
    QVariantList out;
    for (const int chapter : state_.chapters)
        out << chapter;
    return out;
}

QString BiblePageModel::pickerHeader() const { return bibleChapterPickerHeader(state_); }
QString BiblePageModel::pickerLabel() const { return bibleChapterPickerLabel(state_, false); }
QString BiblePageModel::compactPickerLabel() const { return bibleChapterPickerLabel(state_, true); }

bool BiblePageModel::selectionBarShown() const
{
    // The bar needs a selection and is hidden while live or while search results cover the
    // chapter. The selection itself survives and the bar returns with it.
    return !live() && !showingHits() && !annotationsNow().selection.empty();
}

QString BiblePageModel::selectionLabel() const
{
    // The book can be missing while none is open; the label then starts with the space before the
    // chapter number.
    const auto book = state_.currentBook();
    return (book ? book->name : QString()) + u' ' + QString::number(state_.chapter) + u':' +
           formatVerses(asInts(annotationsNow().selection));
}

QVariantList BiblePageModel::categories() const
{
    QVariantList rows;
    for (const Category& category : annotationsNow().categories)
        rows << QVariantMap{{QStringLiteral("guid"), category.guid},
                            {QStringLiteral("name"), category.name},
                            {QStringLiteral("color"), QColor::fromRgba(category.color)}};
    return rows;
}

bool BiblePageModel::selectionHasNote() const { return bibleSelectionNote(annotationsNow()).has_value(); }

QString BiblePageModel::selectionNoteText() const
{
    const auto note = bibleSelectionNote(annotationsNow());
    return note ? note->text : QString();
}

void BiblePageModel::selectBible(const QString& code) { runDetached(bible_->selectBible(code)); }
void BiblePageModel::selectBook(int book) { runDetached(bible_->selectBook(book)); }
void BiblePageModel::removeOpenBible()
{
    // `state_.code` is optional, and with no Bible open there is nothing to remove.
    if (state_.code)
        runDetached(bible_->remove(*state_.code));
}
void BiblePageModel::importFile(const QString& path) { runDetached(bible_->importFile(path)); }

void BiblePageModel::importFileAt(const QUrl& url)
{
    // Only file URLs are taken, converted to a path; a dropped web address is ignored.
    if (url.isLocalFile())
        importFile(url.toLocalFile());
}

namespace {
// Written without dots because the native dialog takes bare extensions, while `importNameFilters`
// puts "*." in front. Both ways of choosing a file thus offer the same types.
const QStringList kBibleFileExtensions{QStringLiteral("json"), QStringLiteral("vpc"),     QStringLiteral("xml"),
                                       QStringLiteral("zef"),  QStringLiteral("osis"),    QStringLiteral("xmm"),
                                       QStringLiteral("bblx"), QStringLiteral("bbl"),     QStringLiteral("mybible"),
                                       QStringLiteral("sqlite"), QStringLiteral("db"),    QStringLiteral("zip"),
                                       QStringLiteral("txt")};
}

QStringList BiblePageModel::importNameFilters() const
{
    QStringList patterns;
    for (const QString& extension : kBibleFileExtensions)
        patterns << QStringLiteral("*.") + extension;
    // The first filter reads "Bibles (*.json *.vpc …)" with every extension of the list; the
    // second lets a file with another extension be chosen.
    return {sorel::tr(QStringLiteral("Bibles")) + QStringLiteral(" (") + patterns.join(u' ') + u')',
            sorel::tr(QStringLiteral("Tous les fichiers")) + QStringLiteral(" (*)")};
}

void BiblePageModel::pickBibleFile() { runDetached(pickAndImport()); }

QCoro::Task<void> BiblePageModel::pickAndImport()
{
    // Kept in the coroutine's frame, so the import can still run if the page is closed while the
    // dialog is open. Nothing after the first wait may touch a member of the page.
    std::shared_ptr<BibleController> bible = bible_;
    NativeFileDialog dialog;
    // Where no native dialog can be used, the view is asked to open its own and this coroutine
    // ends.
    if (!dialog.available()) {
        emit fileDialogAsked();
        co_return;
    }
    const std::optional<QString> path = co_await dialog.openFile(
        kBibleFileExtensions, sorel::tr(QStringLiteral("Bibles")), sorel::tr(QStringLiteral("Importer une Bible…")));
    // No path means that no file was chosen, and nothing is imported.
    if (path)
        co_await bible->importFile(*path);
}

void BiblePageModel::loadServerBibles() { runDetached(fetchServerBibles()); }

QCoro::Task<void> BiblePageModel::fetchServerBibles()
{
    // Each request takes the next number. If the list is asked for twice, the first answer finds 1
    // where `serverTicket_` is 2 and is dropped, whichever arrives first.
    const int ticket = ++serverTicket_;
    QPointer<BiblePageModel> self = this;
    // These copies keep both services alive across the waits, during which the page may be
    // destroyed.
    std::shared_ptr<ApiClient> api = api_;
    std::shared_ptr<CategoryController> categories = libraryCategories_;
    QList<RemoteLibraryFile> files;
    QStringList subtree;
    try {
        // Thrown into the handler below, so that a missing server is reported the same way as a
        // failed request.
        if (!api)
            throw SorelError(sorel::tr(QStringLiteral("Serveur indisponible.")));
        files = co_await api->bibles();
        // The page's category and those below it select the files; without the category service
        // the list passed on is empty.
        if (categories) {
            const CategoryTree tree = co_await categories->tree();
            subtree = tree.subtree(category_);
        }
    } catch (const SorelError& failure) {
        if (self && ticket == serverTicket_)
            Q_EMIT serverBiblesFailed(failure.message());
        co_return;
    }
    // `self` is tested first, because the ticket comparison reads a member of the page.
    if (!self || ticket != serverTicket_)
        co_return;
    // Kept in the same order as the rows sent to the view, since `install` receives a row's index.
    // Only the newest request gets this far, so rows and list belong together.
    server_ = serverBiblesIn(files, subtree);
    QVariantList rows;
    for (const RemoteLibraryFile& file : server_) {
        // Judged against the Bibles installed now, after the wait, rather than those present when
        // the request was made.
        const ServerBibleAction action = serverBibleAction(file, state_.bibles);
        rows << QVariantMap{
            {QStringLiteral("name"), file.name},
            {QStringLiteral("subtitle"), sorel::tr(QStringLiteral("{n} versets · {taille} Mo · v{version}"),
                                            {{QStringLiteral("n"), file.count},
                                             {QStringLiteral("taille"), serverBibleMegabytes(file)},
                                             {QStringLiteral("version"), file.version}})},
            {QStringLiteral("action"), action == ServerBibleAction::install  ? QStringLiteral("install")
                                       : action == ServerBibleAction::update ? QStringLiteral("update")
                                                                             : QStringLiteral("installed")}};
    }
    Q_EMIT serverBibles(rows);
}

void BiblePageModel::install(int index)
{
    if (index >= 0 && index < server_.size())
        runDetached(bible_->install(server_[index]));
}

void BiblePageModel::selectChapter(int chapter) { runDetached(bible_->selectChapter(chapter)); }
void BiblePageModel::step(int delta) { runDetached(bible_->step(delta)); }
void BiblePageModel::showWholeChapter() { runDetached(bible_->showWholeChapter()); }
void BiblePageModel::tapVerse(int verse, bool pressed, bool extend) { runDetached(pane_->tapVerse(verse, pressed, extend)); }
void BiblePageModel::stepVerse(int direction) { runDetached(pane_->stepVerse(direction)); }

void BiblePageModel::clearSelection()
{
    if (annotations_)
        annotations_->clearSelection();
}

QString BiblePageModel::currentReference(const QVariantList& rowBottoms) const
{
    QList<std::pair<int, double>> rows;
    for (const QVariant& row : rowBottoms) {
        const QVariantList pair = row.toList();
        // Each entry is a pair of verse number and the bottom of its row; an entry of another
        // length is skipped.
        if (pair.size() == 2)
            rows << std::pair{pair[0].toInt(), pair[1].toDouble()};
    }
    return bibleCurrentReference(bibleChapterView(state_), rows);
}

double BiblePageModel::restore()
{
    if (!pane_)
        return -1;
    const std::optional<double> offset = pane_->restore();
    // -1 tells the view that there is no position to scroll to, which 0 could not, being the top
    // of the page.
    return offset ? *offset : -1;
}

void BiblePageModel::saveOffset(double offset)
{
    if (pane_)
        pane_->saveOffset(offset);
}

void BiblePageModel::projectSelection(const QString& selected)
{
    if (!projection_ || !pane_)
        return;
    QList<BibleChapterNotes> shownNotes;
    // The notes cited by the shown verses go along with the selected text, in the order of
    // citation, leaving out those without a stored text.
    for (const int number : notesCitedIn(state_.shownVerses()))
        if (state_.notes.contains(number))
            shownNotes << BibleChapterNotes{number, state_.notes.value(number)};
    pane_->showSelection(
        bibleSelectionContent(bibleChapterView(state_), selected, shownNotes, projection_->state().settings));
}

void BiblePageModel::projectSelectedParts(const QVariantList& parts)
{
    QList<std::pair<qsizetype, QString>> pieces;
    for (const QVariant& value : parts) {
        const QVariantMap part = value.toMap();
        // The default of -1 makes a part without a paragraph fail the range test, so it is
        // skipped. The test also covers a selection made before the rows became fewer.
        const int paragraph = part.value(QStringLiteral("paragraph"), -1).toInt();
        if (paragraph < 0 || paragraph >= rows_.size())
            continue;
        // The number before the verse's text is never part of what is projected.
        const int start = std::max(part.value(QStringLiteral("start")).toInt(), rows_[paragraph].prefix);
        // With the paragraph "16 For God", whose prefix is 3, a selection from 0 to 6 starts at 3
        // and yields "For". One that lies within the number has its end before its start and is
        // dropped.
        const int end = part.value(QStringLiteral("end")).toInt();
        if (end > start)
            pieces.append({paragraph, paragraphs_[paragraph].mid(start, end - start)});
    }
    if (pane_ && projection_)
        pane_->showSelection(bibleSelectedPartsContent(bibleChapterView(state_), pieces, projection_->state().settings));
}

void BiblePageModel::openLink(const QString& href)
{
    const QStringList parts = href.split(u':');
    // The number of parts is checked before they are read by index, and an address of another form
    // does nothing.
    if (parts.value(0) == QLatin1String("note") && parts.size() == 2)
        Q_EMIT noteShown(parts[1].toInt());
    else if (parts.value(0) == QLatin1String("passage") && parts.size() == 4)
        runDetached(bible_->openPassage(parts[1].toInt(), parts[2].toInt(),
                                        parts[3].toInt() > 0 ? std::optional(parts[3].toInt()) : std::nullopt));
}

QVariantList BiblePageModel::menuEntries(int verse) const
{
    // The menu may act on the selection rather than on the one verse clicked. `runMenu` and
    // `addToAgenda` make the same call with the same arguments, so the labels name the verses that
    // will be acted on, provided the selection has not changed in between.
    const QList<int> acted = bibleMenuVerses(verse, annotationsNow().selection, live());
    const int n = int(acted.size());
    auto entry = [](const QString& label, const QString& action) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("action"), action}};
    };
    QVariantList entries;
    if (projectionMode())
        entries << entry(n == 1 ? sorel::tr(QStringLiteral("Projeter ce verset"))
                                : sorel::tr(QStringLiteral("Projeter ces {n} versets"), {{QStringLiteral("n"), n}}),
                         QStringLiteral("project"));
    // Read each time the menu opens, so a module switched on or off since is taken into account.
    // The agenda entries need both the module shown and its controller.
    const auto agendaShown = readIfAny(scope_.data(), moduleShownProvider(AppModule::agenda));
    const auto agenda = readIfAny(scope_.data(), agendaControllerProvider());
    if (agendaShown && agendaShown->state() && agenda) {
        const std::optional<Agenda> existing = agenda->defaultFor(bibleVerseOrigin(bibleChapterView(state_), acted));
        entries << entry(existing ? sorel::tr(QStringLiteral("Ajouter à l'agenda « {titre} »"),
                                       {{QStringLiteral("titre"), existing->title}})
                                  : sorel::tr(QStringLiteral("Ajouter à l'agenda Versets bibliques")),
                         QStringLiteral("agenda"));
        // The other agendas the verses may go to, then a new one.
        for (const AgendaMenuTarget& target : addToAgendaTargets(agenda->state(), offeredForVerses))
            entries << entry(addToAgendaLabel(target), QStringLiteral("agenda:") + target.id);
        // `runMenu` has no branch for this action nor for the divider below, so it ignores both.
        entries << entry(sorel::tr(QStringLiteral("Ajouter à un nouvel agenda…")), QStringLiteral("agenda-new"));
        entries << entry(QString(), QStringLiteral("divider"));
    }
    entries << entry(n == 1 ? sorel::tr(QStringLiteral("Copier ce verset"))
                            : sorel::tr(QStringLiteral("Copier ces {n} versets"), {{QStringLiteral("n"), n}}),
                     QStringLiteral("copy"));
    return entries;
}

void BiblePageModel::runMenu(int verse, const QString& action)
{
    const QList<int> acted = bibleMenuVerses(verse, annotationsNow().selection, live());
    // The view, the verses and the reference are fixed before anything is started, since selecting
    // a verse may replace `state_` while this method runs.
    const BibleChapterView view = bibleChapterView(state_);
    const auto book = state_.currentBook();
    const QString reference =
        (book ? book->name : QString()) + u' ' + QString::number(state_.chapter) + u':' + formatVerses(acted);
    if (action == QLatin1String("project")) {
        // `first` needs at least one verse in the list. The verse is selected before the chosen
        // verses are presented, so that the projection ends on all of them and not on the selected
        // one alone.
        runDetached(bible_->selectVerse(acted.first()));
        if (projection_)
            if (const auto content = bibleChosenVersesContent(view, acted, projection_->state().settings,
                                                              annotationsNow().colors))
                projection_->present(*content);
    } else if (action == QLatin1String("agenda")) {
        if (const auto agenda = readIfAny(scope_.data(), agendaControllerProvider())) {
            const QString title = agenda->addToDefault(bibleVerseOrigin(view, acted));
            Q_EMIT snack(sorel::tr(QStringLiteral("{reference} ajouté à « {titre} »."),
                            {{QStringLiteral("reference"), reference}, {QStringLiteral("titre"), title}}));
        }
    } else if (action.startsWith(QLatin1String("agenda:"))) {
        // 7 is the length of "agenda:", so "agenda:abc" leaves "abc". The plain "agenda" was
        // handled above and "agenda-new" lacks the colon.
        addToAgenda(verse, action.mid(7));
    } else if (action == QLatin1String("copy")) {
        copy(bibleMenuCopyText(view, acted),
             sorel::tr(QStringLiteral("{reference} copié."), {{QStringLiteral("reference"), reference}}));
    }
}

QString BiblePageModel::createAgenda(const QString& title, const QString& kind, bool isDefault)
{
    const auto agenda = readIfAny(scope_.data(), agendaControllerProvider());
    return agenda ? createChosenAgenda(*agenda, title, kind, isDefault) : QString();
}

void BiblePageModel::addToAgenda(int verse, const QString& agendaId)
{
    const auto agenda = readIfAny(scope_.data(), agendaControllerProvider());
    // `target` points into the agenda controller's state. An unknown id, or no controller, ends
    // here without a message.
    const Agenda* target = agenda ? agenda->state().find(agendaId) : nullptr;
    if (!target)
        return;
    // Copied before `add`, which may change the state `target` points into; the message afterwards
    // uses only the copy.
    const QString title = target->title;
    const QList<int> acted = bibleMenuVerses(verse, annotationsNow().selection, live());
    const auto book = state_.currentBook();
    const QString reference =
        (book ? book->name : QString()) + u' ' + QString::number(state_.chapter) + u':' + formatVerses(acted);
    agenda->add(agendaId, bibleVerseOrigin(bibleChapterView(state_), acted));
    Q_EMIT snack(sorel::tr(QStringLiteral("{reference} ajouté à « {titre} »."),
                    {{QStringLiteral("reference"), reference}, {QStringLiteral("titre"), title}}));
}

void BiblePageModel::copy(const QString& text, const QString& message)
{
    QGuiApplication::clipboard()->setText(text);
    Q_EMIT snack(message);
}

void BiblePageModel::highlightSelection(const QString& categoryGuid)
{
    if (!annotations_)
        return;
    QStringList texts;
    const std::vector<std::int64_t> selected = ascending(annotationsNow().selection);
    // Goes through the whole chapter, not just the verses shown, so the text follows chapter order
    // whatever order they were tapped in. Verses 18 and 16 give the text of 16, then 18, without
    // markup.
    for (const BibleVerse& verse : state_.verses)
        if (std::binary_search(selected.begin(), selected.end(), std::int64_t(verse.verse)))
            texts << stripMarkup(verse.text);
    runDetached(annotations_->highlightSelection(categoryGuid, texts.join(u' ')));
}

void BiblePageModel::removeHighlight()
{
    if (annotations_)
        runDetached(annotations_->removeHighlightOnSelection());
}

void BiblePageModel::copySelection()
{
    copy(bibleSelectionCopyText(bibleChapterView(state_), annotationsNow().selection),
         sorel::tr(QStringLiteral("Texte copié")));
}

void BiblePageModel::closeNote(bool deleted, bool cancelled, const QString& text)
{
    if (!annotations_)
        return;
    const BibleAnnotations now = annotationsNow();
    // Whether the selection already has a note decides between changing that note and creating
    // one, so it is read before either task starts.
    const std::optional<Note> note = bibleSelectionNote(now);
    const std::vector<std::int64_t> selected = ascending(now.selection);
    // A note is tied to a verse, and `front` below would be undefined on an empty list.
    if (selected.empty())
        return;
    // A cancelled edit is passed as no text at all, which keeps it distinct from a note emptied by
    // the user.
    const BibleNoteEdit edit =
        bibleNoteEdit(note.has_value(), deleted, cancelled ? std::nullopt : std::optional(text));
    if (edit.kind == BibleNoteEdit::Kind::remove && note)
        runDetached(annotations_->deleteNote(*note));
    else if (edit.kind == BibleNoteEdit::Kind::save)
        runDetached(annotations_->saveNote(note ? std::optional(note->guid) : std::nullopt, edit.text, selected.front()));
}

void BiblePageModel::fetchSuggestions(const QString& text) { runDetached(fetch(text, ++ticket_)); }

// Makes the ticket of a running request stale, so its answer is ignored; the request itself is not
// stopped.
void BiblePageModel::dropSuggestions() { ++ticket_; }

// Takes the text by value, because the caller's reference may be gone when the coroutine resumes.
QCoro::Task<void> BiblePageModel::fetch(QString text, int ticket)
{
    QPointer<BiblePageModel> self = this;
    std::shared_ptr<BibleController> bible = bible_;
    BibleSuggestions answer;
    try {
        answer = co_await bible->suggest(text);
    } catch (const SorelError&) {
        // A failed request is silent and leaves the suggestions already shown in place.
        co_return;
    }
    if (!self || ticket != ticket_)
        co_return;
    // Kept so that the index sent with each verse item can be resolved by `openSuggestedHit`.
    // Passages are listed ahead of the verses and do not count in that index.
    suggested_ = answer.verses;
    QVariantList items;
    for (const QString& passage : answer.passages)
        items << QVariantMap{{QStringLiteral("kind"), QStringLiteral("passage")}, {QStringLiteral("text"), passage}};
    for (qsizetype i = 0; i < answer.verses.size(); ++i) {
        QString snippet;
        for (const BibleSnippetPart& part : bibleSnippetParts(answer.verses[i].snippet))
            snippet += part.match ? QStringLiteral("<b>%1</b>").arg(part.text.toHtmlEscaped()) : part.text.toHtmlEscaped();
        items << QVariantMap{{QStringLiteral("kind"), QStringLiteral("verse")},
                             {QStringLiteral("index"), int(i)},
                             {QStringLiteral("reference"), answer.verses[i].reference()},
                             {QStringLiteral("snippet"), snippet}};
    }
    // The entry to search the whole text is offered only when the input is not itself a reference;
    // it carries the text without surrounding spaces.
    if (!BibleReferences::parseReference(text, state_.books))
        items << QVariantMap{{QStringLiteral("kind"), QStringLiteral("all")}, {QStringLiteral("text"), text.trimmed()}};
    Q_EMIT suggestions(items);
}

void BiblePageModel::search(const QString& text) { runDetached(bible_->search(text)); }

void BiblePageModel::openHit(int index)
{
    // Without a search the list is empty, and an index from an outdated view is refused by the
    // range test.
    const QList<BibleHit> hits = state_.hits.value_or(QList<BibleHit>{});
    if (index >= 0 && index < hits.size())
        runDetached(bible_->openHit(hits[index]));
}

void BiblePageModel::openSuggestedHit(int index)
{
    if (index >= 0 && index < suggested_.size())
        runDetached(bible_->openHit(suggested_[index]));
}

void BiblePageModel::closeSearch()
{
    // Without this, suggestions still under way would arrive after the search was closed and show
    // their list again.
    ++ticket_;
    runDetached(bible_->closeSearch());
}

void BiblePageModel::setTestament(int testament, const QString& text) { runDetached(switchTestament(testament, text)); }

QCoro::Task<void> BiblePageModel::switchTestament(int testament, QString text)
{
    QPointer<BiblePageModel> self = this;
    std::shared_ptr<BibleController> bible = bible_;
    // A negative number stands for no restriction to one testament.
    const std::optional<int> value = testament < 0 ? std::nullopt : std::optional(testament);
    // The change is awaited first, so the new suggestions are asked for after it and not alongside
    // it. Blank text asks for none, and neither does a page closed in the meantime.
    co_await bible->setTestament(value);
    if (self && !text.trimmed().isEmpty())
        fetchSuggestions(text);
}

int BiblePageModel::moveSuggestion(int index, int count, int step) const { return bibleSuggestionMove(index, count, step); }

} // namespace sorel::app

#include "moc_bible_page_model.cpp"
