// The scores page's list of the profile's own scores as its view sees it: the search (its text reaches the
// filters 180 ms after the last keystroke), the sort, the five facet sections, the active scores or the trash,
// the page and its size, the selected tile, and the place in the list kept in the shared list memory so that a
// later visit, or a restart, comes back to the same tile. The catalogue is the one `ScoreCatalogCache` shared by
// every visit; the view's list shows the current page only (`tiles`), never the whole repertoire.
#pragma once

#include "core/controllers/scores/score_list_page.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {
class AgendaController;
class DelayTimer;
class ProjectionController;
class ProviderScope;
class Router;
class ScoreListMemory;
class ScoresController;
template <typename S>
class StateNotifier;
struct ScoreEntry;
} // namespace sorel

namespace sorel::app {

// The tiles of the page shown: number, title, the details line, the tag line, the change time, the linked song.
class ScoreTileList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, NumberRole, TitleRole, DetailsRole, TagsRole, ModifiedRole, SongbookRole,
                SongGuidRole, LinkedRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEntries(std::vector<std::shared_ptr<ScoreEntry>> entries);
    const std::vector<std::shared_ptr<ScoreEntry>>& entries() const { return entries_; }

private:
    std::vector<std::shared_ptr<ScoreEntry>> entries_;
};

class ScoresPageModel : public QObject {
    Q_OBJECT
    // False until the list memory has loaded: the page draws nothing meanwhile.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool trash READ trash NOTIFY changed)
    // "list", "noResult" (both with the filter panel), "empty" (nothing in the view's pool) or "blank".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    // "Vider la corbeille": the trash view holds a score.
    Q_PROPERTY(bool canEmptyTrash READ canEmptyTrash NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY pageChanged)
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY pageChanged)
    // {page, label, current, gap}: the pager's buttons between "Page précédente" and "Page suivante".
    Q_PROPERTY(QVariantList pagerEntries READ pagerEntries NOTIFY pageChanged)
    Q_PROPERTY(QObject* tiles READ tiles CONSTANT)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectedChanged)
    Q_PROPERTY(QStringList sorts READ sorts NOTIFY textsChanged)
    Q_PROPERTY(int sortIndex READ sortIndex NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    // Raised whenever a facet section changes: `facetSection(kind)` is to be read again.
    Q_PROPERTY(int facetRevision READ facetRevision NOTIFY facetsChanged)
    // The family of the tiles' details line.
    Q_PROPERTY(QString detailsFamily READ detailsFamily CONSTANT)
    // The row of the tile to bring whole into view after the first frame, or -1.
    Q_PROPERTY(int revealRow READ revealRow NOTIFY pageChanged)
public:
    struct Services {
        std::shared_ptr<ScoresController> scores;
        std::shared_ptr<ScoreListMemory> memory;
        std::shared_ptr<ProjectionController> projection;
        std::shared_ptr<AgendaController> agenda;
        std::shared_ptr<StateNotifier<bool>> agendaShown;
        QPointer<Router> router;
    };
    // Without `typing` the search waits on the event loop's timer.
    explicit ScoresPageModel(Services services, std::unique_ptr<DelayTimer> typing = {}, QObject* parent = nullptr);
    // The profile's services read from `scope`.
    static Services servicesOf(ProviderScope* scope, Router* router);
    ~ScoresPageModel() override;

    bool loaded() const { return filters_ != nullptr; }
    bool trash() const { return filters_ && filters_->trash; }
    QString body() const;
    bool canEmptyTrash() const;
    QString searchText() const { return searchText_; }
    QString countText() const;
    int page() const;
    int pageCount() const;
    int pageSize() const { return pageSize_; }
    QVariantList pagerEntries() const;
    QObject* tiles() { return &tiles_; }
    QString selectedId() const { return selectedId_.value_or(QString()); }
    QStringList sorts() const;
    int sortIndex() const;
    bool hasSelection() const { return filters_ && filters_->hasSelection(); }
    int facetRevision() const { return facetRevision_; }
    // The section of one facet kind (its index: language, key, time, theme, type): {kind, title, hint,
    // filterText, none, noMatch, rows: [{value, label, count, ticked}], toggle, toggleText}; empty until loaded.
    Q_INVOKABLE QVariantMap facetSection(int kind) const;
    QString detailsFamily() const;
    int revealRow() const;

    // The interface language changed: every text is made again.
    void retranslate();
    // The search replaced by another timer (a test's virtual one).
    void setTypingTimer(std::unique_ptr<DelayTimer> typing);
    const ScoreCatalog& catalog() const;
    const ScoreFilters& filters() const;

    Q_INVOKABLE void typed(const QString& text);
    Q_INVOKABLE void clearSearch();
    // "Effacer la recherche et les filtres": the sort and the view stay.
    Q_INVOKABLE void clearSearchAndFilters();
    Q_INVOKABLE void setTrash(bool trash);
    Q_INVOKABLE void setSort(int index);
    // A facet value ticked or unticked; `kind` is the section's index (language, key, time, theme, type).
    Q_INVOKABLE void toggleFacet(int kind, const QString& value);
    // "Effacer les filtres": the ticked values go, the query, sort and view stay.
    Q_INVOKABLE void clearFacets();
    Q_INVOKABLE void setFacetFilter(int kind, const QString& text);
    Q_INVOKABLE void toggleFacetExpanded(int kind);
    Q_INVOKABLE void goTo(int page);
    Q_INVOKABLE void setPageSize(int size);

    // A tile pressed: selected and remembered with its place in the list (`laidOut` false: not in the list's
    // scrolling area, the place is not taken).
    Q_INVOKABLE void select(int row, bool laidOut, double top, double extent, double offset);
    // The score editor on the score.
    Q_INVOKABLE void open(const QString& id);
    // The first scroll offset of the list when it is laid out in `height`; asked again while the list settles to
    // its height, it gives the same remembered place for the new height, until the list is scrolled or paged.
    Q_INVOKABLE double initialOffset(double height);
    Q_INVOKABLE void scrolled(double offset);
    // A scroll gesture ended: the place is written.
    Q_INVOKABLE void scrollEnded();
    // The tile of `revealRow` was brought into view.
    Q_INVOKABLE void revealed();

    // The actions on one score, by its id. {label, action, glyph} of its context menu ("divider" between groups);
    // none in the trash.
    Q_INVOKABLE QVariantList menuEntries(const QString& id) const;
    Q_INVOKABLE void runMenu(const QString& id, const QString& action);
    // "Ajouter à un nouvel agenda…" confirmed: a choir agenda with the score in it. Returns its id.
    Q_INVOKABLE QString addToNewAgenda(const QString& id, const QString& title);
    Q_INVOKABLE void duplicate(const QString& id);
    Q_INVOKABLE void moveToTrash(const QString& id);
    Q_INVOKABLE void restore(const QString& id);
    Q_INVOKABLE void deleteForever(const QString& id);
    Q_INVOKABLE void emptyTrash();

signals:
    void changed();
    void pageChanged();
    void selectedChanged();
    void facetsChanged();
    void searchTextChanged();
    void textsChanged();
    // The list jumps to the top (a new page or new results).
    void scrollToTop();
    void snack(const QString& text);

private:
    struct SectionState {
        QString filterText;
        QString folded;
        bool expanded = false;
    };

    void restoreFrom();
    void refreshFacets();
    QVariantList buildFacetSections() const;
    void setFilters(ScoreFilters filters);
    void rebuild();
    void showPage();
    std::shared_ptr<ScoreEntry> entryAt(int row) const;
    std::shared_ptr<ScoreEntry> entryOf(const QString& id) const;
    void addToAgenda(const ScoreEntry& entry, const QString& agendaId);
    QCoro::Task<void> removing(QCoro::Task<void> deletion);

    Services services_;
    std::unique_ptr<DelayTimer> typing_;
    std::shared_ptr<const ScoreFilters> filters_;
    QString searchText_;
    int page_ = 0;
    int pageSize_ = scorePageSizes[0];
    std::optional<QString> selectedId_;
    std::optional<PendingScroll> pendingScroll_;
    bool scrollMade_ = false;
    std::optional<QString> revealId_;
    std::array<SectionState, 5> sections_;
    QVariantList facetSections_;
    int facetRevision_ = 0;
    ScoreTileList tiles_;
    QMetaObject::Connection scoresWatch_;
    // Shared with the deletions under way, which may end after the page is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace sorel::app
