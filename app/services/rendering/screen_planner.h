// The projection screen's decisions for QML: from the screen's inputs (settings, frame, layers, templates,
// replay) the layers to draw, each text layer's switch key and transition, and every template's elements.
#pragma once

#include "core/models/rendering/screen_plan.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <map>

namespace sorel::app {

class ScreenPlanner : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // One map, so that a new payload changes every input at once: "settings" (JSON, or a SharedScreenSettings),
    // "settingsSerial" (number, optional), "frame" (JSON, or the decoded frame as a SharedScreenFrame), "layers"
    // (list of layer names; absent for every layer), "templates" (layer name to template JSON, or a
    // SharedScreenTemplates), "templatesSerial" (number, optional), "replay" (number). A serial names one decoded
    // object: the same serial again is not read again.
    Q_PROPERTY(QVariantMap inputs READ inputs WRITE setInputs NOTIFY inputsChanged)
    Q_PROPERTY(bool animate READ animate WRITE setAnimate NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap plan READ plan NOTIFY planChanged)
    // The inputs' settings as JSON, announced only when they change (a new serial, or without one a new value):
    // what reads them alone (the background) is not done again for every slide.
    Q_PROPERTY(QVariant settings READ settings NOTIFY settingsChanged)
public:
    explicit ScreenPlanner(QObject* parent = nullptr);

    QVariantMap inputs() const { return inputs_; }
    void setInputs(const QVariantMap& inputs);
    bool animate() const { return animate_; }
    void setAnimate(bool animate);
    QVariantMap plan() const { return plan_; }
    QVariant settings() const { return settings_; }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    void planChanged();
    void settingsChanged();

private:
    void rebuild();
    void announceSettings(const QVariant& settings);
    // The plan as QML reads it. A template scene equal to the one the previous plan gave the same place keeps
    // its handle, so that the template layers of places that did not change are not refreshed.
    QVariantMap planMap(const ScreenPlan& plan, const ScreenInputs& inputs);

    QVariantMap inputs_;
    bool animate_ = true;
    bool complete_ = false;
    QVariantMap plan_;
    // The scene handles of the last plan by place: a text layer's name, "audio", "announcements", "announcement".
    std::map<QString, QVariant> scenes_;
    QVariant settings_;
    Json lastSettings_;
    std::uint64_t ownSerial_;
    std::uint64_t decodedSettingsSerial_ = 0;
    ProjectionSettings decodedSettings_;
    std::uint64_t decodedTemplatesSerial_ = 0;
    std::map<ProjectionLayer, SlideTemplate> decodedTemplates_;
};

} // namespace sorel::app
