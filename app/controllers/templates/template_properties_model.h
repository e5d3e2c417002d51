// The right panel of the template editor when no element is chosen: the open template's name and its two flags,
// each change one undoable step of the editor page; and, for one chosen element, the banner telling what fills
// it (free text, a logical name with its label, a picture, the audio, a function, a drawn shape).
#pragma once

#include "core/controllers/templates/editor_samples.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace sorel {
class AgendaController;
class ProviderScope;
} // namespace sorel

namespace sorel::app {

class TemplateEditorPageModel;

class TemplatePropertiesModel : public QObject {
    Q_OBJECT
    // {shown, id, name, background, alwaysVisible, category}: the open template, shown without a chosen element.
    Q_PROPERTY(QVariantMap template READ templateMap NOTIFY changed)
    // {shown, kind, badge, description, accent} of a single chosen element.
    Q_PROPERTY(QVariantMap banner READ banner NOTIFY changed)
public:
    TemplatePropertiesModel(ProviderScope* scope, TemplateEditorPageModel* editorPage, QObject* parent = nullptr);

    QVariantMap templateMap() const;
    QVariantMap banner() const;

    // A blank name is ignored and the template keeps its last one; a name is stored trimmed.
    Q_INVOKABLE void setName(const QString& typed);
    Q_INVOKABLE void setBackground(bool on);
    Q_INVOKABLE void setAlwaysVisible(bool on);

Q_SIGNALS:
    void changed();

private:
    QPointer<TemplateEditorPageModel> editorPage_;
    std::shared_ptr<AgendaController> agendas_;
    EditorSamples samples_;
};

} // namespace sorel::app
