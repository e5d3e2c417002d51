// The captures of what lies beneath the glass panes of one box, one per item, shared by every pane over that item:
// each covers the union of the parts the panes want of the item, as fine as the finest of them wants. An item
// beneath three panes (a star field under a whole template) is then drawn once a frame into a small texture, not
// three times.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSize>

#include <map>
#include <vector>

namespace sorel::app {

class GlassCaptures : public QObject {
    Q_OBJECT
public:
    // A capture's texture stays within what every renderer takes.
    static constexpr int largestTexture = 2048;

    // The captures are items of `box`, never shown themselves.
    explicit GlassCaptures(QQuickItem* box);
    ~GlassCaptures() override;

    // A part of `source` (its own coordinates) a pane wants captured, at `density` texels per unit of the item.
    // An item made where one that is gone stood is another wish.
    struct Wish {
        QPointer<QQuickItem> source;
        QRectF part;
        double density = 1;
    };
    // What `pane` wants now, in place of what it wanted before; nothing once it is gone.
    void want(const QObject* pane, const std::vector<Wish>& wishes);

    // The capture of `source` (a texture provider) and the part of the item it covers; no texture while no pane
    // wants the item.
    struct Capture {
        QQuickItem* texture = nullptr;
        QRectF part;
    };
    Capture captureOf(const QQuickItem* source) const;

signals:
    // A capture now covers another part: the panes map what they see into it again.
    void changed();

private:
    struct Entry {
        QPointer<QQuickItem> source;
        QQuickItem* texture = nullptr;
        QRectF part;
        QSize textureSize;
    };
    void refresh();
    QQuickItem* createTexture();

    QPointer<QQuickItem> box_;
    std::map<const QObject*, std::vector<Wish>> wishes_;
    std::map<const QQuickItem*, Entry> entries_;
};

} // namespace sorel::app
