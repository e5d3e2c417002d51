// The place of the browser panel where the active tab's page shows: the view of the main window's WebViewHost
// known by `view` moves in here, fills the slot and goes back to the host when another view is asked for or the
// slot goes. `interactive` false lets no pointer reach the page.
#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace sorel::app {

class WebPageSlot : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY interactiveChanged)
    // The view shown here now.
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
public:
    explicit WebPageSlot(QQuickItem* parent = nullptr);
    ~WebPageSlot() override;

    int view() const { return view_; }
    void setView(int id);
    bool interactive() const { return interactive_; }
    void setInteractive(bool interactive);
    bool showing() const { return shown_ != nullptr; }

Q_SIGNALS:
    void viewChanged();
    void interactiveChanged();
    void showingChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    // Out of its window (its page going), the slot gives the view back at once.
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void giveBack();
    void take();

    int view_ = 0;
    bool interactive_ = true;
    QPointer<QQuickItem> shown_;
};

} // namespace sorel::app
