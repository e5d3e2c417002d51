/*
 * Keeps at most one live page per name. A name is registered with its factory first, then opened,
 * which drops the old page, builds the new one and wires its snack signal to the shared target.
 * Closing goes by pointer, so a late close of a replaced page matches no row.
 */
#include "app/app/page_table.h"

#include <QMetaMethod>
#include <QQmlEngine>
#include <QDebug>

namespace sorel::app {

namespace {

void forwardSnack(QObject* page, QObject* target)
{
    if (!target)
        return;
    const QMetaObject* from = page->metaObject();
    const QMetaObject* to = target->metaObject();
    // The signal is looked up by text at run time, so a page without it gives -1 and is left
    // unconnected.
    const int signal = from->indexOfSignal("snack(QString)");
    const int relay = to->indexOfSignal("snack(QString)");
    if (signal >= 0 && relay >= 0)
        QObject::connect(page, from->method(signal), target, to->method(relay));
}

} // namespace

void PageTable::add(const QString& name, Factory make, Close close)
{
    Row& row = rows_[name];
    row.make = std::move(make);
    row.close = close;
}

QObject* PageTable::open(const QString& name, const QVariantList& arguments)
{
    const auto it = rows_.find(name);
    if (it == rows_.end()) {
        qWarning("page inconnue : %s", qPrintable(name));
        return nullptr;
    }
    Row& row = it->second;
    // The old page is destroyed before the factory runs, so a factory returning null leaves the
    // name with no live page.
    row.page.reset();
    row.page = row.make(arguments);
    if (!row.page)
        return nullptr;
    // Kept by the table, not by the view's garbage collector.
    QQmlEngine::setObjectOwnership(row.page.get(), QQmlEngine::CppOwnership);
    forwardSnack(row.page.get(), snackTarget_);
    return row.page.get();
}

void PageTable::close(QObject* page)
{
    if (!page)
        return;
    for (auto& [name, row] : rows_) {
        if (row.page.get() != page)
            continue;
        // Releasing empties the row at once, though the object lives until the event loop deletes
        // it.
        if (row.close == Close::later)
            row.page.release()->deleteLater();
        else
            row.page.reset();
        return;
    }
}

QObject* PageTable::live(const QString& name) const
{
    const auto it = rows_.find(name);
    return it == rows_.end() ? nullptr : it->second.page.get();
}

} // namespace sorel::app
