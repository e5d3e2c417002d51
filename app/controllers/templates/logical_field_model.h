// The text field of a text element, in free mode (any text) or linked mode (one logical name, completed group
// by group): what the field shows, its help line and its suggestions. The names offered are the standard fields
// and the block names of the agendas, followed as the agendas change. One model per field: the text tab makes a
// new field, and so a new model, for another element.
#pragma once

#include "core/controllers/templates/editor_samples.h"
#include "core/models/templates/logical_names.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

namespace sorel {
class AgendaController;
class ProviderScope;
} // namespace sorel

namespace sorel::app {

class LogicalFieldModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool linked READ linked NOTIFY changed)
    // The field's text: the bare name in linked mode, the element's text in free mode.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // The help line of linked mode (translated) and whether it names a known name (drawn in the accent colour).
    Q_PROPERTY(QString help READ help NOTIFY changed)
    Q_PROPERTY(bool known READ known NOTIFY changed)
    // [{name, label, group}] for the field's text, labels translated; groups first.
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    // The system's fixed-pitch family, for the logical names.
    Q_PROPERTY(QString fixedFamily READ fixedFamily CONSTANT)
public:
    LogicalFieldModel(ProviderScope* scope, QObject* parent = nullptr);

    bool linked() const { return linked_; }
    QString text() const { return text_; }
    QString help() const;
    bool known() const;
    QVariantList options() const;
    static QString fixedFamily();

    // The element's text, at the start and after every change of it. While the name field has focus the typed
    // name stays as it is; otherwise the mode follows the value, so a whole name in braces typed freely turns
    // linked.
    Q_INVOKABLE void setValue(const QString& value, bool focused);
    // The field's text edited: returns what the element's text becomes (linked: the trimmed name in braces, or
    // an empty text for nothing; free: the text as typed).
    Q_INVOKABLE QString type(const QString& typed);
    // "Lié" ticked or unticked: linked shows the bare name of a linked value, else an empty field. Returns the
    // element's new text when it changes (unlinking empties the zone), or null when it stays as it is.
    Q_INVOKABLE QVariant setLinked(bool on, const QString& value);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<AgendaController> agendas_;
    EditorSamples samples_;
    bool linked_ = false;
    QString text_;
    QString received_;
    bool started_ = false;
};

} // namespace sorel::app
