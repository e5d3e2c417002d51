/*
 * Serves the score sheet with its view settings, header texts, row and page models and system
 * menus, and works out the widths and the scrolling of the line view. `setController` replaces the
 * models and the connection together; from then on each state change runs `refresh`, which
 * announces view, header and beat separately so that a beat doesn't reload the header.
 * `lineBlockWidth` and `followLine` both take their measure widths from the cache in `lineWidths`.
 * Calls that act on the score do nothing without a controller.
 */
#include "app/services/scores/score_sheet.h"

#include "app/services/scores/solfa_headers.h"
#include "core/app/translations.h"
#include "core/controllers/scores/score_editor_controller.h"
#include "core/controllers/scores/score_system_menu.h"
#include "core/json/json.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_follow.h"
#include "core/models/solfa/solfa_grid_layout.h"

#include <numeric>

namespace sorel::app {

namespace {

// The label column the line sheet shows before the first system only.
constexpr double lineLabelColumn = 26;

} // namespace

ScoreSheet::ScoreSheet(QObject* parent)
    : QObject(parent)
{
}

ScoreSheet::~ScoreSheet() = default;

QObject* ScoreSheet::controllerObject() const
{
    return controller_.data();
}

void ScoreSheet::setControllerObject(QObject* controller)
{
    setController(qobject_cast<ScoreEditorController*>(controller));
}

void ScoreSheet::setController(ScoreEditorController* controller)
{
    if (controller == controller_)
        return;
    disconnect(stateConnection_);
    controller_ = controller;
    // The widths belong to the former document, and resetting the revision makes the `refresh` at
    // the end read the header anew, even if the new document has the same address and revision
    // number.
    widths_.clear();
    headerRevision_.reset();
    // Both models are replaced before any signal goes out, so a handler of `controllerChanged`
    // already finds the new ones.
    rows_ = controller ? std::make_unique<ScoreSheetModel>(controller) : nullptr;
    pages_ = controller ? std::make_unique<ScorePageModel>(controller) : nullptr;
    if (pages_)
        connect(pages_.get(), &ScorePageModel::countChanged, this, &ScoreSheet::pageCountChanged);
    if (controller)
        stateConnection_ = connect(controller, &StateNotifierBase::stateChanged, this, &ScoreSheet::refresh);
    emit controllerChanged();
    emit pageCountChanged();
    refresh();
}

QString ScoreSheet::mode() const
{
    return mode_;
}

double ScoreSheet::zoom() const
{
    return zoom_;
}

QVariantMap ScoreSheet::margins() const
{
    return margins_;
}

QString ScoreSheet::footer() const
{
    return footer_;
}

QString ScoreSheet::lineDetails() const
{
    return lineDetails_;
}

QString ScoreSheet::helpText() const
{
    return sorel::tr(QStringLiteral(
        "Saisie : cliquez une note pour la choisir (Espace : lecture depuis elle, flèches : déplacement), tapez une "
        "note (d r m f s l t) ou recliquez pour l'écrire (' et , pour l'octave, i/e dièse, a bémol, - tenue, . et ., "
        "pour partager le temps). « : » ou Tab : temps suivant · Entrée : voix suivante · Échap : fin de la saisie. "
        "Paroles : une syllabe par temps. Cliquez un numéro de mesure pour ses réglages."));
}

QString ScoreSheet::playSystemText() const
{
    return sorel::tr(QStringLiteral("Écouter ce système"));
}

int ScoreSheet::playingSystem() const
{
    // -1 stands for no system while nothing plays.
    return playing_ ? playing_->sys : -1;
}

void ScoreSheet::refresh()
{
    if (!controller_)
        return;
    const ScoreEditorState& state = controller_->state();
    const SolfaDoc& doc = controller_->doc();
    const std::string_view name = json::nameOf(state.viewMode);
    const QString mode = QString::fromUtf8(name.data(), qsizetype(name.size()));
    // `k` scales the document's margins to the view: at a zoom of 1.5 it is 2, so a margin of 36
    // becomes 72.
    const double k = 96.0 / 72 * state.zoom;
    const QVariantMap margins{{QStringLiteral("left"), doc.margins.left * k}, {QStringLiteral("top"), doc.margins.top * k},
        {QStringLiteral("right"), doc.margins.right * k}, {QStringLiteral("bottom"), doc.margins.bottom * k}};
    if (mode != mode_ || state.zoom != zoom_ || margins != margins_) {
        mode_ = mode;
        zoom_ = state.zoom;
        margins_ = margins;
        emit viewChanged();
    }
    // The header's texts are read again only after a change of the document, not on every beat.
    const auto revision = std::pair(static_cast<const void*>(&doc), state.revision);
    // The document's address is part of the key because two documents can carry the same revision
    // number.
    if (headerRevision_ == revision) {
        // The playing place can move while the document stays the same, so it is updated on this
        // short path as well as at the end.
        updatePlaying(state);
        return;
    }
    headerRevision_ = revision;
    QVariantMap header = SolfaHeaders::headerOf(doc);
    const QString details = QStringLiteral("     Do = ") + transposedKey(doc.key, doc.transpose) + QStringLiteral("   ")
        + doc.time + QStringLiteral("   ") + doc.author;
    if (header != header_ || doc.footer != footer_ || details != lineDetails_) {
        header_ = std::move(header);
        footer_ = doc.footer;
        lineDetails_ = details;
        emit headerChanged();
    }
    // Entries past the last system are dropped. Those that remain are judged by their view key in
    // `lineWidths`.
    if (widths_.size() > doc.systems.size())
        widths_.resize(doc.systems.size());
    updatePlaying(state);
}

void ScoreSheet::updatePlaying(const ScoreEditorState& state)
{
    if (state.playing != playing_) {
        playing_ = state.playing;
        emit beatChanged();
    }
}

// The second argument has no effect on the result. A QML binding that passes a changing value
// there is evaluated again when that value changes; `isCurrent` has the same form.
QString ScoreSheet::chipText(int system, int) const
{
    return controller_ ? scoreSystemChipText(controller_->doc(), system) : QString();
}

bool ScoreSheet::isCurrent(int system, int) const
{
    return controller_ && controller_->state().currentSystem == system;
}

QVariantList ScoreSheet::menu(int system) const
{
    QVariantList entries;
    if (!controller_)
        return entries;
    // `markable` tells an entry that has no mark at all from one that is merely unmarked, as
    // `marked` is false for both.
    for (const ScoreSystemMenuEntry& entry : scoreSystemMenu(controller_->doc(), system))
        entries.append(QVariantMap{{QStringLiteral("action"), entry.action}, {QStringLiteral("label"), entry.label},
            {QStringLiteral("submenu"), entry.submenu}, {QStringLiteral("enabled"), entry.enabled},
            {QStringLiteral("markable"), entry.marked.has_value()}, {QStringLiteral("marked"), entry.marked.value_or(false)}});
    return entries;
}

void ScoreSheet::runMenu(int system, const QString& action)
{
    if (!controller_)
        return;
    // The menu is built again from the present document, so an action that has become disabled
    // since the menu was shown is not run.
    for (const ScoreSystemMenuEntry& entry : scoreSystemMenu(controller_->doc(), system))
        if (entry.action == action && entry.enabled && entry.run) {
            entry.run(*controller_);
            return;
        }
}

void ScoreSheet::choose(int system)
{
    if (controller_)
        controller_->chooseSystem(system);
}

void ScoreSheet::playSystem(int system)
{
    if (controller_)
        controller_->playSystem(system);
}

void ScoreSheet::clearChosenCell()
{
    if (controller_)
        controller_->select(std::nullopt);
}

QList<double> ScoreSheet::lineWidths(int system, int viewKey)
{
    // An index outside the document gives an empty list, which callers must expect.
    if (!controller_ || system < 0 || system >= int(controller_->doc().systems.size()))
        return {};
    if (widths_.size() <= std::size_t(system))
        widths_.resize(std::size_t(system) + 1);
    CachedWidths& cached = widths_[std::size_t(system)];
    // Only the view key is compared, so the caller's key has to change with everything that alters
    // the widths, the scale included. Otherwise the old widths are returned.
    if (cached.viewKey != viewKey) {
        cached.viewKey = viewKey;
        cached.widths = solfaLineWidths(controller_->doc(), system, lineScale());
    }
    // The list is returned by value because `followLine` holds one system's widths while its next
    // call may resize `widths_`, which would break a reference.
    return cached.widths;
}

double ScoreSheet::lineBlockWidth(int system, int viewKey)
{
    const QList<double> widths = lineWidths(system, viewKey);
    // The first system also carries the label column: with widths 100 and 120 at a line scale of 2
    // it gives 220 + 52 = 272, any other system 220.
    return std::accumulate(widths.begin(), widths.end(), 0.0) + (system == 0 ? lineLabelColumn * lineScale() : 0);
}

QVariantMap ScoreSheet::followLine(bool attached, double offset, double visible, double maxOffset, double blockLeft)
{
    // This answer has no target or duration, so `kind` has to be read first.
    const QVariantMap stay{{QStringLiteral("kind"), QStringLiteral("stay")}};
    if (!controller_ || !rows_)
        return stay;
    const std::optional<SolfaPlace> playing = controller_->state().playing;
    const int systems = rows_->rowCount();
    if (!playing || !attached || playing->sys < 0 || playing->sys >= systems)
        return stay;
    const auto keyOf = [&](int s) { return rows_->data(rows_->index(s), ScoreSheetModel::ViewKeyRole).toInt(); };
    const QList<double> widths = lineWidths(playing->sys, keyOf(playing->sys));
    // This also covers an empty width list, and it keeps the indexing below in range.
    if (playing->meas < 0 || playing->meas >= widths.size())
        return stay;
    // `left` and `right` bound the playing measure in the strip. For a later system with
    // `blockLeft` 500 and widths 100, 120 and 90, measure 1 runs from 600 to 720, and `next` is
    // 90.
    double left = blockLeft + (playing->sys == 0 ? lineLabelColumn * lineScale() : 0);
    for (int m = 0; m < playing->meas; ++m)
        left += widths[m];
    const double right = left + widths[playing->meas];
    // The width of the measure that follows: in the same system, else the first of the next
    // system, and 0 at the end of the score.
    double next = 0;
    if (playing->meas + 1 < widths.size())
        next = widths[playing->meas + 1];
    else if (playing->sys + 1 < systems) {
        const QList<double> following = lineWidths(playing->sys + 1, keyOf(playing->sys + 1));
        next = following.isEmpty() ? 0 : following.front();
    }
    // The upper limit is held at 0 or more, so a negative `maxOffset` can't turn the scrolling
    // range upside down. The flag is true only on a measure's first beat.
    const SolfaScrollMove move = solfaFollowLine(SolfaScrollArea{offset, visible, 0, std::max(0.0, maxOffset)},
        playing->beat == 0, left, right, next);
    // The names are indexed by the value of `move.kind`, so their order must match that enum, and
    // a kind added there needs a name here.
    static const char* const kinds[] = {"stay", "animate", "jump"};
    return {{QStringLiteral("kind"), QString::fromLatin1(kinds[int(move.kind)])},
        {QStringLiteral("target"), move.target}, {QStringLiteral("duration"), move.durationMs}};
}

} // namespace sorel::app

#include "moc_score_sheet.cpp"
