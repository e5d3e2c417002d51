/*
 * Builds the measure menu on demand and runs the entry picked from it. `entries` reads the menu
 * for the current controller, system and measure, flattens the nested entries into `shown_` and
 * hands the view a tree of maps carrying their ids; `choose` takes such an id back to the stored
 * entry. A call to `entries` must therefore come before `choose`, and each new call replaces the
 * earlier ids.
 */
#include "app/services/scores/solfa_measure_menu_model.h"

#include "app/services/scores/solfa_cell_entry.h"
#include "core/app/translations.h"
#include "core/controllers/scores/score_editor_controller.h"

namespace sorel::app {

SolfaMeasureMenuModel::SolfaMeasureMenuModel(QObject* parent)
    : QObject(parent)
{
}

QObject* SolfaMeasureMenuModel::controllerObject() const
{
    return controller_.data();
}

void SolfaMeasureMenuModel::setControllerObject(QObject* controller)
{
    auto* next = qobject_cast<ScoreEditorController*>(controller);
    if (next == controller_)
        return;
    controller_ = next;
    emit placeChanged();
}

void SolfaMeasureMenuModel::setSystem(int system)
{
    if (system == system_)
        return;
    system_ = system;
    emit placeChanged();
}

void SolfaMeasureMenuModel::setMeasure(int measure)
{
    if (measure == measure_)
        return;
    measure_ = measure;
    emit placeChanged();
}

bool SolfaMeasureMenuModel::editable() const
{
    return !controller_.isNull();
}

QString SolfaMeasureMenuModel::tooltip() const
{
    return sorel::tr(QStringLiteral("Mesure {n} : temps, renvois, tonalité…"), {{QStringLiteral("n"), measure_ + 1}});
}

QVariantList SolfaMeasureMenuModel::entries()
{
    // Cleared before the controller is tested, so ids from an earlier menu are refused once there
    // is no controller.
    shown_.clear();
    if (!controller_)
        return {};
    return toVariant(solfaMeasureMenu(*controller_, system_, measure_));
}

QVariantList SolfaMeasureMenuModel::toVariant(const QList<SolfaMeasureMenuEntry>& entries)
{
    QVariantList out;
    for (const SolfaMeasureMenuEntry& entry : entries) {
        // The id is the entry's place in `shown_`, taken before the recursion below adds the
        // children. A submenu with two entries gets 0, its children 1 and 2, and the next sibling
        // 3.
        const int id = int(shown_.size());
        shown_.push_back(entry);
        const char* kind = entry.kind == SolfaMenuKind::submenu ? "submenu"
            : entry.kind == SolfaMenuKind::separator             ? "separator"
                                                                 : "item";
        out.append(QVariantMap{{QStringLiteral("id"), id},
                               {QStringLiteral("label"), entry.label},
                               {QStringLiteral("kind"), QString::fromLatin1(kind)},
                               {QStringLiteral("markable"), entry.markable},
                               {QStringLiteral("marked"), entry.marked},
                               {QStringLiteral("enabled"), entry.enabled},
                               {QStringLiteral("chord"), entry.opensChordDialog},
                               {QStringLiteral("entries"), toVariant(entry.entries)}});
    }
    return out;
}

bool SolfaMeasureMenuModel::choose(int id)
{
    if (!controller_ || id < 0 || id >= int(shown_.size()))
        return false;
    // A copy, so the operation stays alive while it runs even if the view calls `entries` in
    // response and `shown_` is cleared.
    const SolfaMeasureMenuEntry entry = shown_[std::size_t(id)];
    if (!entry.enabled || !entry.run)
        return false;
    entry.run(*controller_);
    return true;
}

QVariantMap SolfaMeasureMenuModel::chordCell() const
{
    if (!controller_ || !controller_->state().cursor)
        return {};
    return solfaCellMap(*controller_->state().cursor);
}

} // namespace sorel::app

#include "moc_solfa_measure_menu_model.cpp"
