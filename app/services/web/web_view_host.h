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
    void giveBack(int id);

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QHash<int, QPointer<QQuickItem>> views_;
    // The views shown elsewhere, by id.
    QHash<int, QPointer<QQuickItem>> lent_;
    int nextId_ = 1;
};

} // namespace sorel::app
