// The library category (a Bible or songbook category code) that the controls below a page share: a page puts
// one `CategoryScope` around its layout, and any item below reads `CategoryScope.category`. Readers are told
// only when the code really changes; below no scope the code is empty.
#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorel::ui {

class CategoryScopeAttached;

class CategoryScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(CategoryScopeAttached)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
public:
    using QQuickItem::QQuickItem;
    QString category() const { return category_; }
    void setCategory(const QString& category);

    // The nearest scope enclosing `item`, or none.
    static CategoryScope* enclosing(const QQuickItem* item);
    static CategoryScopeAttached* qmlAttachedProperties(QObject* object);

signals:
    void categoryChanged();

private:
    QString category_;
};

class CategoryScopeAttached : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString category READ category NOTIFY categoryChanged)
public:
    explicit CategoryScopeAttached(QObject* attachee);
    QString category() const { return category_; }

signals:
    void categoryChanged();

private:
    void resolve();
    void follow();

    QPointer<QQuickItem> item_;
    QPointer<CategoryScope> scope_;
    QMetaObject::Connection watching_;
    QString category_;
};

} // namespace sorel::ui
