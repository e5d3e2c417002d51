// The received NDI picture in a view: the item takes a holder of its engine's NdiReceiveTexture while it is in a
// window, polls the runner's status every second (the picture's aspect, the GPU fallbacks that need a new texture
// id) and draws the picture of its texture id over its whole box, or nothing until it has one.
#pragma once

#include <QQuickItem>
#include <QTimer>

#include <optional>

namespace sorel::app {

class NdiRemoteFeed : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Width over height of the received picture (16 / 9 until the runner knows).
    Q_PROPERTY(double aspect READ aspect NOTIFY aspectChanged)
    // The texture id in use; -1 while there is none.
    Q_PROPERTY(int textureId READ textureId NOTIFY textureChanged)
    // A picture of that texture id is drawn over the whole box (false until its first picture).
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
public:
    explicit NdiRemoteFeed(QQuickItem* parent = nullptr);
    ~NdiRemoteFeed() override;

    double aspect() const { return aspect_; }
    int textureId() const { return textureId_.value_or(-1); }
    bool showing() const { return showing_; }

Q_SIGNALS:
    void aspectChanged();
    void textureChanged();
    void showingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private:
    void show();
    void hide();
    void tick();
    void take(std::optional<int> id);
    void setShowing(bool showing);

    QTimer timer_;
    bool holding_ = false;
    double aspect_;
    std::optional<int> textureId_;
    QMetaObject::Connection frames_;
    bool fresh_ = false;
    bool showing_ = false;
};

} // namespace sorel::app
