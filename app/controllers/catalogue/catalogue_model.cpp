/*
 * Keeps `items_`, a copy of one kind's list from the catalogue controller, and announces how it
 * differs from each new state. List changes enter through `stateMoved`, which picks between a
 * reset, row updates and an append. Gestures call a controller, and their outcome comes back as a
 * state change, a path stored in `previews_` or the `snack` signal. `data` takes an item's own
 * fields from the copy but status and progress from the controller's live state, so
 * `shownProgress_` and `shownRecords_` serve only to find the rows to announce.
 */
#include "app/controllers/catalogue/catalogue_model.h"

#include "app/app/read_optional.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/catalogue/catalogue_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/models/projection/projection_settings.h"
#include "core/session/projection_providers.h"

#include <QColor>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <QCoro/QCoroFuture>

namespace sorel::app {

namespace {

QString catalogueStatusName(ContentStatus status)
{
    switch (status) {
    case ContentStatus::remote:
        return QStringLiteral("remote");
    case ContentStatus::downloading:
        return QStringLiteral("downloading");
    case ContentStatus::downloaded:
        return QStringLiteral("downloaded");
    case ContentStatus::outdated:
        return QStringLiteral("outdated");
    }
    return QStringLiteral("remote");
}

QColor catalogueColour(json::Argb argb)
{
    return QColor::fromRgba(argb);
}

} // namespace

CatalogueModel::CatalogueModel(ProviderScope* scope, const QString& kind, QObject* parent)
    : QAbstractListModel(parent)
    , kind_(parseContentKind(kind))
{
    // For an unknown kind the controller pointers stay null. Other methods rely on this: they
    // dereference `kind_` after testing only `controller_`.
    if (!kind_)
        return;
    controller_ = readOptional(scope, catalogueProvider());
    source_ = readOptional(scope, contentSourceProvider());
    // For any kind but colour `projection_` stays null, so `pick` does nothing and `isSelected`
    // answers false.
    if (*kind_ == ContentKind::color)
        projection_ = readOptional(scope, projectionControllerProvider());
    if (controller_)
        connect(controller_.get(), &StateNotifierBase::stateChanged, this, &CatalogueModel::stateMoved);
    if (source_)
        connect(source_.get(), &StateNotifierBase::stateChanged, this, &CatalogueModel::sourceChanged);
    if (projection_)
        connect(projection_.get(), &StateNotifierBase::stateChanged, this, &CatalogueModel::settingsMoved);
    stateMoved();
}

CatalogueModel::~CatalogueModel() = default;

QString CatalogueModel::kind() const { return kind_ ? contentKindName(*kind_) : QString(); }

bool CatalogueModel::catalogueShown() const { return kind_ && source_ && source_->state().contains(*kind_); }

bool CatalogueModel::hasList() const { return controller_ && controller_->state().hasItems(*kind_); }

bool CatalogueModel::loading() const { return controller_ && controller_->state().isLoading(*kind_); }

QString CatalogueModel::error() const { return controller_ ? controller_->state().errorOf(*kind_) : QString(); }

bool CatalogueModel::hasMore() const { return controller_ && controller_->state().hasMore(*kind_); }

void CatalogueModel::setCatalogueShown(bool shown)
{
    if (kind_ && source_)
        source_->show(*kind_, shown);
}

void CatalogueModel::ensure()
{
    if (controller_)
        runDetached(controller_->ensure(*kind_));
}

void CatalogueModel::refresh()
{
    if (controller_)
        runDetached(controller_->refresh(*kind_));
}

void CatalogueModel::more()
{
    if (controller_)
        runDetached(controller_->more(*kind_));
}

// The pointer leads into `items_` and holds only until that list changes; work that outlives the
// call takes a copy of the item or its id. An unknown id gives null.
const RemoteContentItem* CatalogueModel::itemById(const QString& id) const
{
    for (const RemoteContentItem& item : items_)
        if (item.id == id)
            return &item;
    return nullptr;
}

void CatalogueModel::requestPreview(const QString& id)
{
    const RemoteContentItem* item = itemById(id);
    // A stored path ends further requests. An empty result stores nothing, so a later call asks
    // the controller again.
    if (!controller_ || !item || previews_.contains(id))
        return;
    QFuture<QString> preview = controller_->thumbnail(*item);
    QPointer<CatalogueModel> self(this);
    // Runs in this model's thread once the path is known. The list may have changed by then, so
    // only the id is carried over and every row that now has it is told.
    preview.then(this, [self, id](QString path) {
        if (!self || path.isEmpty())
            return;
        self->previews_.insert(id, QUrl::fromLocalFile(path).toString());
        for (int row = 0; row < self->items_.size(); ++row)
            if (self->items_[row].id == id)
                emit self->dataChanged(self->index(row), self->index(row), {PreviewRole});
    });
}

void CatalogueModel::download(const QString& id)
{
    const RemoteContentItem* item = itemById(id);
    if (!controller_ || !item)
        return;
    QPointer<CatalogueModel> self(this);
    // The lambda must capture nothing: it dies when `download` returns, while the coroutine may
    // still be waiting. Its parameters live in the coroutine's frame, so the controller and the
    // item outlast a change of `items_`. The model is held weakly; once it is gone the text is
    // dropped.
    auto run = [](QPointer<CatalogueModel> model, std::shared_ptr<CatalogueController> controller,
                  RemoteContentItem wanted) -> QCoro::Task<void> {
        auto downloading = controller->download(wanted);
        const QString text = co_await downloading;
        if (model && !text.isEmpty())
            emit model->snack(text);
    };
    runDetached(run(self, controller_, *item));
}

void CatalogueModel::pick(const QString& id)
{
    const RemoteContentItem* item = itemById(id);
    if (!projection_ || !item)
        return;
    // A gradient is stored as an image background under a key made from the item's colours, a
    // plain colour as its ARGB value. `isSelected` builds the same key from the same field, so the
    // two must change together.
    const bool gradient = !item->gradient().isEmpty();
    const QString key = gradientBackgroundKey(item->colors);
    const json::Argb argb = item->argb().value_or(0xFF000000u);
    projection_->updateSettings([&](const ProjectionSettings& settings) {
        ProjectionSettings next = settings;
        // Only the field of the chosen mode is replaced, which is why `isSelected` tests the mode
        // as well. After red and then a gradient, `bgColor` is still red, yet red must not show as
        // selected.
        if (gradient) {
            next.background = ProjectionBackground::image;
            next.bgImage = key;
        } else {
            next.background = ProjectionBackground::color;
            next.bgColor = argb;
        }
        return next;
    });
}

bool CatalogueModel::isSelected(const RemoteContentItem& item) const
{
    if (!projection_)
        return false;
    const ProjectionSettings& settings = projection_->state().settings;
    if (!item.gradient().isEmpty())
        return settings.background == ProjectionBackground::image &&
               settings.bgImage == gradientBackgroundKey(item.colors);
    return item.argb() && settings.background == ProjectionBackground::color && settings.bgColor == *item.argb();
}

void CatalogueModel::stateMoved()
{
    if (!controller_)
        return;
    const CatalogueState& state = controller_->state();
    const QList<RemoteContentItem> next = state.itemsOf(*kind_);
    // Rows are kept if the new list begins with the same ids in the same order. With a, b shown,
    // a, b, c passes, while a alone or b, a resets the model. An empty copy passes too, so the
    // first page arrives as an insertion.
    bool sameStart = next.size() >= items_.size();
    for (qsizetype i = 0; sameStart && i < items_.size(); ++i)
        sameStart = next[i].id == items_[i].id;
    if (!sameStart) {
        beginResetModel();
        items_ = next;
        endResetModel();
    } else {
        // Only the rows whose item, download or record moved are told: every told row re-reads all its roles in
        // its tile, and the state moves at each page and each step of a download.
        const auto sameEntry = [](const auto& shown, const auto& now, const QString& id) {
            const auto was = shown.constFind(id);
            const auto is = now.constFind(id);
            // Same when both hashes lack the id or both hold equal values; an entry that appeared
            // or vanished counts as moved. The end tests come first because an end iterator must
            // not be dereferenced.
            return (was == shown.cend()) == (is == now.cend()) && (is == now.cend() || *was == *is);
        };
        const int before = int(items_.size());
        int first = -1;
        // Joins neighbouring moved rows into one signal. If rows 1 and 2 of four moved, `first`
        // becomes 1 and row 3 closes the run as 1 to 2. The extra step past the last row, where
        // `moved` is false, closes a run that reaches the end.
        for (int i = 0; i <= before; ++i) {
            const bool moved = i < before &&
                (!(items_[i] == next[i]) || !sameEntry(shownProgress_, state.progress, next[i].id) ||
                 !sameEntry(shownRecords_, state.downloaded, next[i].id));
            if (moved) {
                items_[i] = next[i];
                if (first < 0)
                    first = i;
            } else if (first >= 0) {
                emit dataChanged(index(first), index(i - 1));
                first = -1;
            }
        }
        if (next.size() > before) {
            // Pages are appended: the rows already shown keep their tiles.
            beginInsertRows({}, before, int(next.size()) - 1);
            items_ = next;
            endInsertRows();
        }
    }
    // Stored after the comparison above, which needs the earlier values, and after a reset too, so
    // the next change is measured from here.
    shownProgress_ = state.progress;
    shownRecords_ = state.downloaded;
    // Sent even when no row moved, since loading, error and paging can change on their own.
    emit listChanged();
}

void CatalogueModel::settingsMoved()
{
    // The mark can leave one row and land on another, so the whole range is told, for this role
    // alone. An empty list has no last row to name.
    if (!items_.isEmpty())
        emit dataChanged(index(0), index(int(items_.size()) - 1), {SelectedRole});
}

int CatalogueModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

QString CatalogueModel::captionOf(const RemoteContentItem& item)
{
    QStringList parts;
    if (item.folder)
        parts << sorel::tr(QStringLiteral("{n} modèles"), {{QStringLiteral("n"), item.modelCount}});
    // A digest shorter than 8 characters adds nothing. Untranslated, a folder of 3 models with
    // digest 0123456789ab reads "3 modèles · #01234567".
    if (item.sha256.size() >= 8)
        parts << u'#' + item.sha256.left(8);
    return parts.join(QStringLiteral(" · "));
}

QString CatalogueModel::tooltipOf(const RemoteContentItem& item)
{
    QStringList lines{item.title};
    if (!item.description.isEmpty())
        lines << item.description;
    if (item.folder && !item.modelNames.isEmpty())
        lines << item.modelNames.join(QStringLiteral(", "));
    if (!item.sha256.isEmpty())
        lines << sorel::tr(QStringLiteral("Empreinte : {e}"), {{QStringLiteral("e"), item.sha256}});
    return lines.join(u'\n');
}

QVariant CatalogueModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size() || !controller_)
        return {};
    const RemoteContentItem& item = items_[index.row()];
    const CatalogueState& state = controller_->state();
    switch (role) {
    case IdRole:
        return item.id;
    case TitleRole:
        return item.title;
    case CaptionRole:
        return captionOf(item);
    case TooltipRole:
        return tooltipOf(item);
    case StatusRole:
        return catalogueStatusName(state.status(item));
    case ProgressRole: {
        const auto found = state.progress.constFind(item.id);
        // A missing entry and an entry without a value both give -1. The first star reads the
        // iterator, the second the optional, so a stored 0.4 comes out as 0.4.
        return found != state.progress.cend() && *found ? **found : -1.0;
    }
    case DownloadableRole: {
        const ContentStatus status = state.status(item);
        return item.kind != ContentKind::color && (status == ContentStatus::remote || status == ContentStatus::outdated);
    }
    case FolderRole:
        return item.folder;
    case VideoRole:
        return item.kind == ContentKind::video;
    case ModelNamesRole:
        return item.modelNames;
    case SwatchRole: {
        if (item.kind != ContentKind::color)
            return {};
        QVariantList stops;
        for (const json::Argb stop : item.gradient())
            stops << catalogueColour(stop);
        QVariantMap swatch;
        swatch.insert(QStringLiteral("gradient"), stops);
        // A colour that does not read paints black.
        swatch.insert(QStringLiteral("color"), catalogueColour(item.argb().value_or(0xFF000000u)));
        // False when neither a gradient nor a colour could be read, so a view can tell the
        // fallback black from a real one.
        swatch.insert(QStringLiteral("shown"), !stops.isEmpty() || item.argb().has_value());
        return swatch;
    }
    case PreviewRole:
        return previews_.value(item.id);
    case SelectedRole:
        return isSelected(item);
    case KindRole:
        return contentKindName(item.kind);
    }
    return {};
}

QHash<int, QByteArray> CatalogueModel::roleNames() const
{
    return {{IdRole, "itemId"},         {TitleRole, "title"},       {CaptionRole, "caption"},
            {TooltipRole, "tooltip"},   {StatusRole, "status"},     {ProgressRole, "progress"},
            {DownloadableRole, "downloadable"}, {FolderRole, "folder"}, {VideoRole, "video"},
            {ModelNamesRole, "modelNames"}, {SwatchRole, "swatch"}, {PreviewRole, "preview"},
            {SelectedRole, "selected"}, {KindRole, "itemKind"}};
}

} // namespace sorel::app

#include "moc_catalogue_model.cpp"
