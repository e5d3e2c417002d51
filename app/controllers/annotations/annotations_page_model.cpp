/*
 * Turns the annotations controller's state into rows for the view and sends the user's actions
 * back to it by row index or category guid. Rows are built anew from the state on each read, and
 * the controller's stateChanged signal, passed on as changed, tells the view to read them again.
 * Opening a row leads either to a Bible passage, through the Bible controller of its category, or
 * to the reader at a sentence. Without a scope, or when the controller cannot be read, the lists
 * are empty, the actions do nothing and error() explains why.
 */
#include "app/controllers/annotations/annotations_page_model.h"

#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/annotations/annotations_controller.h"
#include "core/controllers/bibles/bible_controller.h"
#include "core/error.h"
#include "core/session/bible_providers.h"

#include <QColor>

namespace sorel::app {

namespace {

// The top byte is the alpha, as QColor::fromRgba() reads it, so 0xFF makes these colours opaque.
constexpr json::Argb editorColours[] = {0xFFF2A93B, 0xFF3BA55C, 0xFF3B82F6, 0xFFE5484D, 0xFF8E4EC6,
                                        0xFF6B7280, 0xFF14B8A6, 0xFFEC4899, 0xFF84CC16};

// Falls back from the reference to the message's title and then to the bare id, so a row whose
// message was not found still names its source.
QString placeOf(const std::optional<QString>& reference, const std::optional<MessageSummary>& message,
                const QString& messageId)
{
    return reference ? *reference : message ? message->title : messageId;
}

} // namespace

AnnotationsPageModel::AnnotationsPageModel(ProviderScope* scope, Router* router, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , router_(router)
{
    try {
        // A null scope and a failed read both leave controller_ null, which the other methods test
        // before use. The error is only logged; the page shows the fixed text of error().
        controller_ = scope ? scope->read(annotationsControllerProvider()) : nullptr;
    } catch (const SorelError& error) {
        qWarning("annotations : %s", qPrintable(error.message()));
    }
    if (!controller_)
        return;
    connect(controller_.get(), &StateNotifierBase::stateChanged, this, &AnnotationsPageModel::changed);
    // Opening the page shows what changed since it was last built.
    if (controller_->state().value)
        runDetached(controller_->build());
}

AnnotationsPageModel::~AnnotationsPageModel() = default;

// True only while there is neither a value nor an error. Without a controller it is false, so the
// page shows its error rather than waiting forever.
bool AnnotationsPageModel::loading() const
{
    return controller_ && !controller_->state().value && controller_->state().error.isEmpty();
}

QString AnnotationsPageModel::error() const
{
    return controller_ ? controller_->state().error : sorel::tr(QStringLiteral("Annotations indisponibles sans profil ouvert."));
}

// An empty string stands for no filter, and setFilter() turns it back into an empty optional.
QString AnnotationsPageModel::filter() const
{
    const auto value = controller_ ? controller_->state().value : nullptr;
    return value && value->categoryFilter ? *value->categoryFilter : QString();
}

QVariantList AnnotationsPageModel::categories() const
{
    QVariantList rows;
    if (const auto value = controller_ ? controller_->state().value : nullptr)
        for (const Category& category : value->categories)
            rows << QVariantMap{{QStringLiteral("guid"), category.guid},
                                {QStringLiteral("name"), category.name},
                                {QStringLiteral("color"), QColor::fromRgba(category.color)},
                                {QStringLiteral("argb"), double(category.color)}};
    return rows;
}

// Row i must stay value->highlights[i]: openHighlight() and deleteHighlight() use the view's row
// index directly on that list, so sorting or skipping rows here would open or delete the wrong
// one.
QVariantList AnnotationsPageModel::highlights() const
{
    QVariantList rows;
    if (const auto value = controller_ ? controller_->state().value : nullptr)
        for (const HighlightItem& item : value->highlights)
            rows << QVariantMap{
                {QStringLiteral("title"), item.text},
                {QStringLiteral("subtitle"),
                 QStringList{placeOf(item.reference, item.message, item.highlight.messageId),
                             item.category ? item.category->name : QString(),
                             annotationDateLabel(item.highlight.updatedAt)}
                     .join(QStringLiteral(" · "))},
                {QStringLiteral("hasColor"), item.category.has_value()},
                {QStringLiteral("color"), item.category ? QColor::fromRgba(item.category->color) : QColor()}};
    return rows;
}

// The title is the note's own text and the annotated text becomes the quote, in guillemets, or
// nothing when it is empty. The order of the rows must match value->notes for the same reason as
// in highlights().
QVariantList AnnotationsPageModel::notes() const
{
    QVariantList rows;
    if (const auto value = controller_ ? controller_->state().value : nullptr)
        for (const NoteItem& item : value->notes)
            rows << QVariantMap{
                {QStringLiteral("title"), item.note.text},
                {QStringLiteral("quote"), item.text.isEmpty() ? QString() : QStringLiteral("« ") + item.text + QStringLiteral(" »")},
                {QStringLiteral("subtitle"), placeOf(item.reference, item.message, item.note.messageId) +
                                                 QStringLiteral(" · ") + annotationDateLabel(item.note.updatedAt)}};
    return rows;
}

QVariantList AnnotationsPageModel::palette() const
{
    QVariantList colours;
    // The number travels as a double because it does not fit a signed 32-bit int: 0xFFF2A93B is
    // 4294093115, above 2147483647. A double holds every 32-bit value exactly, so saveCategory()
    // gets the same colour back.
    for (const json::Argb argb : editorColours)
        colours << QVariantMap{{QStringLiteral("argb"), double(argb)}, {QStringLiteral("color"), QColor::fromRgba(argb)}};
    return colours;
}

void AnnotationsPageModel::setFilter(const QString& guid)
{
    if (controller_)
        runDetached(controller_->filterByCategory(guid.isEmpty() ? std::nullopt : std::optional(guid)));
}

// The index is tested against the present list, which may have become shorter since the view drew
// its rows. A highlight over sentences 12 and 13 opens the reader at 12; one without sentences
// opens the message with no position.
void AnnotationsPageModel::openHighlight(int index)
{
    const auto value = controller_ ? controller_->state().value : nullptr;
    if (!value || index < 0 || index >= value->highlights.size())
        return;
    const HighlightItem& item = value->highlights[index];
    if (item.target) {
        runDetached(openPassage(*item.target));
    } else if (router_) {
        const auto& ids = item.highlight.sentenceIds;
        router_->go(Routes::reader(item.highlight.messageId,
                                   ids.empty() ? std::nullopt : std::optional(int(ids.front()))));
    }
}

// Follows the same two ways as openHighlight(), but a note has at most one sentence, so its
// optional id is passed on directly.
void AnnotationsPageModel::openNote(int index)
{
    const auto value = controller_ ? controller_->state().value : nullptr;
    if (!value || index < 0 || index >= value->notes.size())
        return;
    const NoteItem& item = value->notes[index];
    if (item.target)
        runDetached(openPassage(*item.target));
    else if (router_)
        router_->go(Routes::reader(item.note.messageId, item.note.sentenceId ? std::optional(int(*item.note.sentenceId))
                                                                             : std::nullopt));
}

// The target is taken by value because the item it comes from may be replaced by a rebuild while
// this waits.
QCoro::Task<void> AnnotationsPageModel::openPassage(PassageTarget target)
{
    // The Bible controller of the category is held until it has opened the passage, while the pages change.
    std::shared_ptr<BibleController> bible = scope_ ? scope_->read(bibleControllerProvider()(target.category)) : nullptr;
    // Tested before the navigation, so the page does not change when there is no controller to
    // open the passage.
    if (!bible)
        co_return;
    if (router_)
        router_->go(Routes::category(target.category));
    // The page change above may destroy this model, so from here on only the local controller and
    // target are used. openAt() waits for settled(), which keeps it from running ahead of what the
    // controller still has in progress.
    co_await bible->settled();
    co_await bible->openAt(target.code, target.book, target.chapter, target.verse);
}

// The record itself is handed over, not the index, so a list that changes during the deletion
// cannot redirect it. The row goes once the controller publishes its new state.
void AnnotationsPageModel::deleteHighlight(int index)
{
    const auto value = controller_ ? controller_->state().value : nullptr;
    if (value && index >= 0 && index < value->highlights.size())
        runDetached(controller_->deleteHighlight(value->highlights[index].highlight));
}

void AnnotationsPageModel::deleteNote(int index)
{
    const auto value = controller_ ? controller_->state().value : nullptr;
    if (value && index >= 0 && index < value->notes.size())
        runDetached(controller_->deleteNote(value->notes[index].note));
}

void AnnotationsPageModel::saveCategory(double argb, const QString& guid, const QString& name)
{
    const QString trimmed = name.trimmed();
    // A name made only of spaces is ignored without a message, and the stored name has no outer
    // spaces.
    if (!controller_ || trimmed.isEmpty())
        return;
    // The colour must lie between 0 and 4294967295, as the values from palette() and categories()
    // do, because converting a double outside the target's range is undefined. An empty guid is
    // passed as no guid at all.
    runDetached(controller_->saveCategory(json::Argb(argb), guid.isEmpty() ? std::nullopt : std::optional(guid), trimmed));
}

void AnnotationsPageModel::deleteCategory(const QString& guid)
{
    if (controller_)
        runDetached(controller_->deleteCategory(guid));
}

} // namespace sorel::app

#include "moc_annotations_page_model.cpp"
