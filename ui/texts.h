// Interface texts for the shared controls: the French source text in the interface language. The application
// root keeps `revision` in step with the loaded texts, so bindings that pass it redraw when texts arrive.
// Translated texts are plain text: show them with a plain-text format.
#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorel::ui {

class Texts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY revisionChanged)
public:
    using QObject::QObject;
    int revision() const { return revision_; }
    void setRevision(int revision);

    Q_INVOKABLE QString tr(const QString& french, int revision = 0, const QVariantMap& values = {}) const;

signals:
    void revisionChanged();

private:
    int revision_ = 0;
};

} // namespace sorel::ui
