// The agenda page of the settings as its view sees it: the recording switch and the three item formats, each
// with its placeholders and an example. Every change goes to `AgendaController::setSettings` at once.
#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace sorel {
class AgendaController;
class ProviderScope;
} // namespace sorel

namespace sorel::app {

class AgendaSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool recordProjection READ recordProjection NOTIFY changed)
    // {key, title, format, defaultFormat, fields: [{name, tooltip}]}; `format` is the stored one.
    Q_PROPERTY(QVariantList cards READ cards CONSTANT)
public:
    AgendaSettingsModel(ProviderScope* scope, QObject* parent = nullptr);

    bool recordProjection() const;
    QVariantList cards() const;

    Q_INVOKABLE void setRecordProjection(bool on);
    // Applies the format of the card "verset", "citation" or "chant".
    Q_INVOKABLE void setFormat(const QString& key, const QString& format);
    // The card's example origin written with `format`.
    Q_INVOKABLE QString example(const QString& key, const QString& format) const;
    // {text, caret}: "{name}" put over the selection of `format`, or at its end without one.
    Q_INVOKABLE QVariantMap insertField(const QString& format, int selectionStart, int selectionEnd,
                                        const QString& name) const;

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<AgendaController> agendas_;
};

} // namespace sorel::app
