// The pages the root holds one at a time: each name has a factory, and opening a page of a name lets the
// previous page of that name go first. A page's `snack(QString)` signal, when it has one, reaches the root's.
//
// Views open their page when they are built (`app.openPage("bible", [category])`) and, where the page must go
// with its view (the reader records its position when it goes), close it when they go.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>

namespace sorel::app {

class PageTable {
public:
    // Makes a page from the view's arguments; null when the page cannot be made here (no browser, no backups).
    using Factory = std::function<std::unique_ptr<QObject>(const QVariantList& arguments)>;
    // How a closed page goes: at once, or on a later turn when its view still reads it while being destroyed.
    enum class Close { now, later };

    // `snackTarget` has a `snack(QString)` signal that the pages' own are connected to.
    explicit PageTable(QObject* snackTarget) : snackTarget_(snackTarget) {}
    PageTable(const PageTable&) = delete;
    PageTable& operator=(const PageTable&) = delete;

    void add(const QString& name, Factory make, Close close = Close::now);
    // The new page of `name`, owned here; null for an unknown name or when the factory makes none.
    QObject* open(const QString& name, const QVariantList& arguments);
    // Lets `page` go if it is still the live page of its name; a page already replaced is left alone.
    void close(QObject* page);
    QObject* live(const QString& name) const;

private:
    struct Row {
        Factory make;
        Close close = Close::now;
        std::unique_ptr<QObject> page;
    };

    QObject* snackTarget_;
    std::map<QString, Row> rows_;
};

} // namespace sorel::app
