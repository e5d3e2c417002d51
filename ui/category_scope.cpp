/*
 * Passes a category down the item tree. Each attached object looks up its nearest scope,
 * subscribes to it and keeps its own copy of the code; resolve picks the scope again when the
 * item's parent changes, and follow refreshes the copy.
 */
#include "ui/category_scope.h"

namespace sorel::ui {

void CategoryScope::setCategory(const QString& category)
{
    if (category == category_)
        return;
    category_ = category;
    emit categoryChanged();
}

CategoryScope* CategoryScope::enclosing(const QQuickItem* item)
{
    // The search starts at the parent, so a scope given as `item` does not find itself.
    for (QQuickItem* above = item ? item->parentItem() : nullptr; above; above = above->parentItem())
        if (auto* scope = qobject_cast<CategoryScope*>(above))
            return scope;
    return nullptr;
}

CategoryScopeAttached* CategoryScope::qmlAttachedProperties(QObject* object)
{
    return new CategoryScopeAttached(object); // owned by the attachee
}

CategoryScopeAttached::CategoryScopeAttached(QObject* attachee)
    : QObject(attachee)
    , item_(qobject_cast<QQuickItem*>(attachee))
{
    if (item_)
        connect(item_, &QQuickItem::parentChanged, this, &CategoryScopeAttached::resolve);
    resolve();
}

void CategoryScopeAttached::resolve()
{
    CategoryScope* scope = CategoryScope::enclosing(item_);
    if (scope != scope_) {
        disconnect(watching_);
        scope_ = scope;
        if (scope_)
            watching_ = connect(scope_, &CategoryScope::categoryChanged, this, &CategoryScopeAttached::follow);
    }
    follow();
}

void CategoryScopeAttached::follow()
{
    const QString category = scope_ ? scope_->category() : QString();
    // Comparing with the kept copy makes a move between two scopes of the same category silent.
    if (category == category_)
        return;
    category_ = category;
    emit categoryChanged();
}

} // namespace sorel::ui
