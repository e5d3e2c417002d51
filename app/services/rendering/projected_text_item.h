// The projected text of one content in a template's text zone, painted with the fitted font size. Only the part of
// the zone the text paints is painted, uploaded and drawn: a short citation on a full-screen zone costs a picture
// of its own size at each change and at each frame.
#pragma once

#include "core/models/rendering/projected_text_layout.h"

#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace sorel::app {

class ProjectedTextItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ProjectedText)
    // The zone's text settings (a ProjectionSettings, or its JSON) and the content, as its JSON.
    Q_PROPERTY(QVariant settings READ settings WRITE setSettings NOTIFY inputsChanged)
    Q_PROPERTY(QVariant content READ content WRITE setContent NOTIFY inputsChanged)
    // Design units to pixels.
    Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY inputsChanged)
    // The element's case transform by name ("none", "upper", "lower", "title") and letter spacing.
    Q_PROPERTY(QString textCase READ textCase WRITE setTextCase NOTIFY inputsChanged)
    Q_PROPERTY(double letterSpacing READ letterSpacing WRITE setLetterSpacing NOTIFY inputsChanged)
    // The template element of the zone (a TemplateElement), whose glyph style the text takes; none elsewhere.
    Q_PROPERTY(QVariant element READ element WRITE setElement NOTIFY inputsChanged)
    // The largest size automatic sizing may choose, in pixels; 0 for no limit.
    Q_PROPERTY(double maxSize READ maxSize WRITE setMaxSize NOTIFY inputsChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY laidOut)
    Q_PROPERTY(QVariantList bandRects READ bandRects NOTIFY laidOut)
public:
    explicit ProjectedTextItem(QQuickItem* parent = nullptr);
    ~ProjectedTextItem() override;

    QVariant settings() const { return settings_; }
    void setSettings(const QVariant& settings);
    QVariant content() const { return content_; }
    void setContent(const QVariant& content);
    double textScale() const { return scale_; }
    void setTextScale(double scale);
    QString textCase() const { return textCase_; }
    void setTextCase(const QString& textCase);
    double letterSpacing() const { return letterSpacing_; }
    void setLetterSpacing(double spacing);
    double maxSize() const { return maxSize_; }
    void setMaxSize(double size);
    QVariant element() const;
    void setElement(const QVariant& element);

    double fontSize();
    QVariantList bandRects();

Q_SIGNALS:
    void inputsChanged();
    void laidOut();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void invalidate();
    const ProjectedTextLayout* layout();

    QVariant settings_;
    QVariant content_;
    double scale_ = 1;
    QString textCase_ = QStringLiteral("none");
    double letterSpacing_ = 0;
    double maxSize_ = 0;
    std::optional<TemplateElement> element_;
    // Shared with the other items of the thread that lay out the same inputs (see the source).
    std::shared_ptr<const ProjectedTextLayout> layout_;
    bool valid_ = true;
    // The picture no longer shows the inputs.
    bool repaint_ = true;
};

} // namespace sorel::app
