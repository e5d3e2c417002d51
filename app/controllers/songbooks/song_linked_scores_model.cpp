/*
 * Keeps two lists for one song: the chips of the scores already linked to it, and the rows of a
 * dialog that links more. The chips are rebuilt whenever the song, the link index or the score
 * list changes. The dialog works on a snapshot taken by startLinking, which setQuery and toggle
 * then filter and tick through shared state. Links are written through the scores controller, and
 * the chips change when its notifications or the index's come back. setSong has to come before
 * startLinking, because the snapshot marks its rows against the current song.
 */
#include "app/controllers/songbooks/song_linked_scores_model.h"

#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/controllers/songbooks/song_editor.h"
#include "core/models/scores/score_link_labels.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/songbooks/normalize_for_search.h"

#include <algorithm>

namespace sorel::app {

// Nothing is loaded here: the chips stay empty until setSong or a notification calls refresh. Both
// sources are watched because the index decides which scores appear while the entries supply their
// titles and details.
SongLinkedScoresModel::SongLinkedScoresModel(std::shared_ptr<ScoresController> scores,
                                             std::shared_ptr<ScoreLinkIndexNotifier> index, Router* router,
                                             QObject* parent)
    : QObject(parent)
    , scores_(std::move(scores))
    , index_(std::move(index))
    , router_(router)
{
    if (index_)
        connect(index_.get(), &StateNotifierBase::stateChanged, this, &SongLinkedScoresModel::refresh);
    if (scores_)
        connect(scores_.get(), &StateNotifierBase::stateChanged, this, &SongLinkedScoresModel::refresh);
}

SongLinkedScoresModel::~SongLinkedScoresModel() = default;

// The code and Guid are copied out of the editor, so they outlive it, whereas editor_ turns null
// when the editor is destroyed. An object that is not a SongEditor counts as no song and blanks
// both strings.
void SongLinkedScoresModel::setSong(QObject* editor)
{
    editor_ = qobject_cast<SongEditor*>(editor);
    songbook_ = editor_ ? editor_->bookCode() : QString();
    guid_ = editor_ ? editor_->guid() : QString();
    emit songChanged();
    refresh();
}

void SongLinkedScoresModel::refresh()
{
    QVariantList rows;
    if (scores_ && index_) {
        for (const QString& id : index_->state().scoresFor(songbook_, guid_)) {
            // The index and the score list notify separately, so an id may have no entry at this
            // moment; it is skipped rather than shown as a blank chip.
            const std::shared_ptr<ScoreEntry> entry = scores_->byId(id);
            if (!entry)
                continue;
            rows.append(QVariantMap{{QStringLiteral("id"), id},
                                    {QStringLiteral("title"), scoreLinkTitle(*entry)},
                                    {QStringLiteral("detail"), scoreLinkDetail(*entry)}});
        }
    }
    // The maps compare by value, so a notification that leaves this song's chips unchanged does
    // not make the view rebuild them.
    if (rows == rows_)
        return;
    rows_ = rows;
    emit rowsChanged();
}

QString SongLinkedScoresModel::header() const
{
    if (rows_.isEmpty())
        return sorel::tr(QStringLiteral("Partitions liées : aucune"));
    return sorel::tr(QStringLiteral("Partitions liées ({n})"), {{QStringLiteral("n"), QString::number(rows_.size())}});
}

// A code or Guid made of spaces alone counts as missing. link() tests this again, so a disabled
// button is not the sole guard.
bool SongLinkedScoresModel::canLink() const
{
    return scores_ && !songbook_.trimmed().isEmpty() && !guid_.trimmed().isEmpty();
}

void SongLinkedScoresModel::open(const QString& id)
{
    if (router_)
        router_->go(Routes::scoreEditor(id));
}

void SongLinkedScoresModel::unlink(const QString& id)
{
    // An empty Guid and book code clear the link. setSongLink takes the Guid before the book code,
    // the reverse of scoresFor and songLabelOf; both are strings, so the compiler would not notice
    // a swap.
    if (scores_)
        scores_->setSongLink({id}, QString(), QString());
}

// Labels are looked up through the editor, so they come back empty once it is gone; dialogRows has
// a generic wording for that case.
QString SongLinkedScoresModel::songLabelOf(const QString& songbook, const QString& guid) const
{
    return editor_ ? editor_->songLabelOf(songbook.trimmed(), guid.trimmed()) : QString();
}

// Search text, link flags and labels are worked out once here, so typing a query only filters.
// Choices and query from an earlier opening are dropped first, and trashed scores never enter the
// rows.
void SongLinkedScoresModel::startLinking()
{
    all_.clear();
    chosen_.clear();
    query_.clear();
    if (scores_) {
        std::vector<std::shared_ptr<ScoreEntry>> kept;
        for (const auto& entry : scores_->state().entries) {
            if (!entry->trashed)
                kept.push_back(entry);
        }
        // The comparison returns a signed number; testing it for below zero gives std::sort the
        // strict ordering it requires, with equal scores ranking as not less.
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
            return ScoreLinkIndex::compareLinkedScores(*a, *b) < 0;
        });
        for (const auto& entry : kept) {
            const SolfaDoc& doc = *entry->doc;
            DialogRow row;
            row.entry = entry;
            row.search = normalizeForSearch(doc.number + QLatin1Char(' ') + doc.title + QLatin1Char(' ') + doc.author);
            // Both parts must match, since the Guid is compared within its songbook. A row is
            // therefore here, linked elsewhere or unlinked, never two at once.
            row.here = doc.songbook == songbook_ && doc.songGuid == guid_;
            row.linkedElsewhere = !row.here && doc.hasSongLink();
            if (row.linkedElsewhere)
                row.elsewhere = songLabelOf(doc.songbook, doc.songGuid);
            all_.push_back(row);
        }
    }
    emit dialogChanged();
}

void SongLinkedScoresModel::setQuery(const QString& query)
{
    query_ = query;
    emit dialogChanged();
}

void SongLinkedScoresModel::toggle(const QString& id)
{
    // remove returns true when the id was ticked, so a first call for "a" inserts it and a second
    // takes it out again.
    if (!chosen_.remove(id))
        chosen_.insert(id);
    emit dialogChanged();
}

// Rows are filtered and worded at each read, in the sorted order of all_. Ticks live in chosen_,
// so a score hidden by the query remains chosen and is still linked.
QVariantList SongLinkedScoresModel::dialogRows() const
{
    const QString query = normalizeForSearch(query_.trimmed());
    QVariantList rows;
    for (const DialogRow& row : all_) {
        // The query is normalised like the stored search text. With the query "12", a score
        // numbered 12 passes on its number, and one whose title contains "12" passes on the search
        // text.
        if (!query.isEmpty() && row.entry->doc->number.trimmed() != query && !row.search.contains(query))
            continue;
        QString line;
        QString kind;
        if (row.here) {
            line = sorel::tr(QStringLiteral("Déjà liée à ce cantique"));
            kind = QStringLiteral("here");
        } else if (row.linkedElsewhere) {
            const QString other = row.elsewhere.isEmpty() ? sorel::tr(QStringLiteral("un autre cantique")) : row.elsewhere;
            line = sorel::tr(QStringLiteral("Liée à {cantique} : sera déplacée"), {{QStringLiteral("cantique"), other}});
            kind = QStringLiteral("moved");
        } else {
            line = scoreLinkDetail(*row.entry);
            kind = QStringLiteral("detail");
        }
        rows.append(QVariantMap{{QStringLiteral("id"), row.entry->id},
                                {QStringLiteral("title"), scoreLinkTitle(*row.entry)},
                                {QStringLiteral("line"), line},
                                {QStringLiteral("lineKind"), kind},
                                {QStringLiteral("here"), row.here},
                                {QStringLiteral("ticked"), row.here || chosen_.contains(row.entry->id)}});
    }
    return rows;
}

// Trashed scores are still entries, so a list holding nothing else gives the "not found" wording
// rather than the "no scores" one.
QString SongLinkedScoresModel::emptyText() const
{
    const bool none = !scores_ || scores_->state().entries.empty();
    return none ? sorel::tr(QStringLiteral("Aucune partition dans le répertoire."))
                : sorel::tr(QStringLiteral("Aucune partition trouvée."));
}

// Walking all_ instead of the set gives the dialog's order, as a QSet has no defined one, and
// drops ids that have no row.
std::vector<std::shared_ptr<ScoreEntry>> SongLinkedScoresModel::chosenEntries() const
{
    std::vector<std::shared_ptr<ScoreEntry>> chosen;
    for (const DialogRow& row : all_) {
        if (chosen_.contains(row.entry->id))
            chosen.push_back(row.entry);
    }
    return chosen;
}

QVariantMap SongLinkedScoresModel::moveQuestion() const
{
    QStringList lines;
    for (const auto& entry : chosenEntries()) {
        // The link is read from the document now rather than from the row's flag, which dates from
        // startLinking.
        if (entry->doc->hasSongLink())
            lines.append(QStringLiteral("• ") + scoreLinkTitle(*entry) + QStringLiteral(" (")
                         + songLabelOf(entry->doc->songbook, entry->doc->songGuid) + QStringLiteral(")"));
    }
    if (lines.isEmpty())
        return {};
    const bool one = lines.size() == 1;
    const QString title = one ? sorel::tr(QStringLiteral("Déplacer le lien ?"))
                              : sorel::tr(QStringLiteral("Déplacer {n} liens ?"), {{QStringLiteral("n"), QString::number(lines.size())}});
    const QString text = one ? sorel::tr(QStringLiteral("Cette partition est déjà liée à un autre cantique ; elle sera "
                                                        "liée à celui-ci à la place."))
                             : sorel::tr(QStringLiteral("Ces partitions sont déjà liées à un autre cantique ; elles "
                                                        "seront liées à celui-ci à la place."));
    return {{QStringLiteral("title"), title}, {QStringLiteral("text"), text + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))}};
}

int SongLinkedScoresModel::link()
{
    // The entries are gathered before chosen_ is cleared below, and the count returned comes from
    // this copy. No question is asked here: the caller is expected to consult moveQuestion first.
    const std::vector<std::shared_ptr<ScoreEntry>> chosen = chosenEntries();
    if (!canLink() || chosen.empty())
        return 0;
    QStringList ids;
    for (const auto& entry : chosen)
        ids.append(entry->id);
    scores_->setSongLink(ids, guid_, songbook_);
    chosen_.clear();
    emit dialogChanged();
    return int(ids.size());
}

} // namespace sorel::app

#include "moc_song_linked_scores_model.cpp"
