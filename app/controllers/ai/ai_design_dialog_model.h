// The AI design dialog as its view sees it: the request typed, a suggestion, the category of a new template and
// the provider for this request only; the run with its busy state; and the designer's French error kept in the
// dialog with every input as it was, so the user can rephrase and try again.
//
// `done` is emitted once, when the dialog ends: with a template (`result`) after a successful run, or without one
// (closed, or "Ouvrir les réglages"). A result or an error that arrives after that is dropped.
#pragma once

#include "core/models/ai/ai_settings.h"
#include "core/models/projection/projection_layer.h"
#include "core/models/templates/slide_template.h"
#include "core/services/ai/ai_cli.h"
#include "core/services/ai/ai_web_transport.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace sorel {
class AiSettingsController;
}

namespace sorel::app {

class AiDesignDialogModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    // {request ("Consigne"), cancel, openSettings}, translated
    Q_PROPERTY(QVariantMap labels READ labels NOTIFY changed)
    // The suggestions of the mode, translated; none when modifying.
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY changed)
    // Only when creating a slide template.
    Q_PROPERTY(bool showsCategory READ showsCategory CONSTANT)
    // [{name ("" for every category), label}]
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(QString category READ category NOTIFY changed)
    // [{name, label}] of both providers; `provider` is the one in use.
    Q_PROPERTY(QVariantList providers READ providers CONSTANT)
    Q_PROPERTY(QString provider READ provider NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString missingKeyText READ missingKeyText NOTIFY changed)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    AiDesignDialogModel(std::shared_ptr<AiSettingsController> settings, bool announcement,
                        std::optional<SlideTemplate> base, std::optional<ProjectionLayer> category,
                        AiEndpoints endpoints, AiCli cli = AiCli(), AiTransportLimits limits = {},
                        QObject* parent = nullptr);
    ~AiDesignDialogModel() override;

    QString title() const;
    QString explanation() const;
    QString actionText() const;
    QVariantMap labels() const;
    QStringList suggestions() const;
    bool showsCategory() const { return announcement_ == false && !base_; }
    QVariantList categories() const;
    QString category() const;
    QVariantList providers() const;
    QString provider() const;
    bool ready() const;
    QString missingKeyText() const;
    QString prompt() const { return prompt_; }
    bool busy() const { return busy_; }
    QString progressText() const;
    QString error() const { return error_; }

    // The template of a successful run; none otherwise.
    const std::optional<SlideTemplate>& result() const { return result_; }

    void setPrompt(const QString& text);
    Q_INVOKABLE void pickSuggestion(int index);
    Q_INVOKABLE void setCategory(const QString& name);
    Q_INVOKABLE void setProvider(const QString& name);
    Q_INVOKABLE void run();
    // Closes without a result (the "Annuler" button, Escape, the dialog going away).
    Q_INVOKABLE void close();
    // Closes without a result, then asks for the settings page on its AI section.
    Q_INVOKABLE void openSettings();

Q_SIGNALS:
    void changed();
    void promptChanged();
    void done();
    void settingsRequested(const QString& location);

private:
    AiSettings shownSettings() const;
    AiProvider inUse() const;
    void finish();
    QCoro::Task<> running(AiSettings settings, AiProvider provider);

    std::shared_ptr<AiSettingsController> settings_;
    const bool announcement_;
    const std::optional<SlideTemplate> base_;
    std::optional<ProjectionLayer> category_;
    std::optional<AiProvider> provider_;
    AiEndpoints endpoints_;
    AiCli cli_;
    AiTransportLimits limits_;
    QString prompt_;
    bool busy_ = false;
    bool ended_ = false;
    QString error_;
    std::optional<SlideTemplate> result_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace sorel::app
