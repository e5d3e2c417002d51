// The item of the main window that holds every tab's web view, so a tab lives (and plays) without a panel. Each
// view is known by its texture id: the panel shows that view, the return preview samples it.
#pragma once

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class WebViewHost : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit WebViewHost(QQuickItem* parent = nullptr);
    ~WebViewHost() override;

    // The host of the main window, null before it exists.
    static WebViewHost* main();

    // Takes `view` in (its size follows the host's) and gives its id.
    int add(QQuickItem* view);
    void remove(int id);
    // Null for an id whose view is gone.
    QQuickItem* view(int id) const;
    // Shows the view inside `slot`, which sizes it, until it is given back (or the slot goes).
    QQuickItem* lend(int id, QQuickItem* slot);
    // Takes the view back in; nothing moves while the host is out of any window (its window going).
    void giveBack(int id);

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QHash<int, QPointer<QQuickItem>> views_;
    // The views shown elsewhere, by id.
    QHash<int, QPointer<QQuickItem>> lent_;
    int nextId_ = 1;
};

// The item of the main window's view `view`, for a view that samples it (the return preview); null for 0 or an
// id whose view is gone.
class WebViewSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int view READ view WRITE setView NOTIFY itemChanged)
    Q_PROPERTY(QQuickItem* item READ item NOTIFY itemChanged)
public:
    using QObject::QObject;
    int view() const { return view_; }
    void setView(int id);
    QQuickItem* item() const { return item_; }

Q_SIGNALS:
    void itemChanged();

private:
    int view_ = 0;
    QPointer<QQuickItem> item_;
};

} // namespace sorel::app
