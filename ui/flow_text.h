// How one paragraph of reading text flows around the exclusion area: where the area cuts across the paragraph
// (measured once per frame at most, and only while an area floats or a cut is still in place), and from that the
// paragraph's pieces: a head at full width, then either a middle narrowed by the cut's width or an empty gap,
// then a tail at full width. Without a cut the head is the whole paragraph. The view draws the pieces; the
// geometry is core/models/reading/reading_layout.h.
#pragma once

#include "core/models/reader/reading_layout.h"

#include <QFont>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorel::ui {

class FlowText : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(int horizontalAlignment READ horizontalAlignment WRITE setHorizontalAlignment NOTIFY
                   horizontalAlignmentChanged)
    // The height the paragraph is drawn at, to tell whether the area reaches it.
    Q_PROPERTY(qreal paragraphHeight READ paragraphHeight WRITE setParagraphHeight NOTIFY paragraphHeightChanged)
    Q_PROPERTY(bool hasCut READ hasCut NOTIFY planChanged)
    Q_PROPERTY(int headEnd READ headEnd NOTIFY planChanged)
    Q_PROPERTY(int middleEnd READ middleEnd NOTIFY planChanged)
    // The right margin of the middle piece: the cut's width.
    Q_PROPERTY(qreal rightMargin READ rightMargin NOTIFY planChanged)
    // The empty space between head and tail when too little room is left beside the area.
    Q_PROPERTY(qreal gap READ gap NOTIFY planChanged)
public:
    explicit FlowText(QQuickItem* parent = nullptr);
    ~FlowText() override;

    QString text() const { return text_; }
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    int horizontalAlignment() const { return alignment_; }
    void setHorizontalAlignment(int alignment);
    qreal paragraphHeight() const { return paragraphHeight_; }
    void setParagraphHeight(qreal height);

    bool hasCut() const { return cut_.has_value(); }
    int headEnd() const { return plan_.plain ? int(text_.size()) : int(plan_.headEnd); }
    int middleEnd() const { return plan_.plain ? int(text_.size()) : int(plan_.middleEnd); }
    qreal rightMargin() const { return plan_.plain || !cut_ ? 0 : cut_->width; }
    qreal gap() const { return plan_.gap; }

signals:
    void textChanged();
    void fontChanged();
    void horizontalAlignmentChanged();
    void paragraphHeightChanged();
    void planChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // Asks for a measure after the next frame; at most one is waiting, and none while nothing floats.
    Q_SLOT void schedule();
    void measure();
    FlowPlan planned() const;
    void replan();
    void followScrollable();
    QList<FlowLine> linesOf(qsizetype start, qreal width) const;

    QString text_;
    QFont font_;
    int alignment_ = Qt::AlignLeft;
    qreal paragraphHeight_ = 0;
    std::optional<FlowCut> cut_;
    FlowPlan plan_;
    bool scheduled_ = false;
    QPointer<QQuickItem> scrollable_;
    QList<QMetaObject::Connection> scrollListeners_;
    QMetaObject::Connection frameListener_;
};

} // namespace sorel::ui
