// The screens dialog as its view sees it, for as long as it is open: the output setup read from the screens
// controller at every change (looks, outputs by role, the selected output and what the active look shows on
// it), the splitting settings, the preview of the selected output, and one command per control. Every command
// goes at once to the screens or projection controller, which stores it: the only values kept here are the
// dialog's own (the selection, the displays read at opening, the preview's sample category).
#pragma once

#include "app/services/displays.h"
#include "core/models/projection/output_payload.h"
#include "core/models/projection/screen_setup.h"
#include "core/services/projection/output_windows.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace sorel {
struct ProjectionSettings;
class ProjectionController;
class ScreensController;
struct ScreensState;
} // namespace sorel

namespace sorel::app {

class ScreensDialogModel : public QObject {
    Q_OBJECT
    // Bumped on every change of either controller; views pass it to the queries below so that they redraw.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool testPattern READ testPattern NOTIFY changed)
    Q_PROPERTY(bool identify READ identify NOTIFY changed)
    // {id, name, active} per look, in list order; `activeLook` is {id, name}, empty when no look is the active one.
    Q_PROPERTY(QVariantList looks READ looks NOTIFY changed)
    Q_PROPERTY(QVariantMap activeLook READ activeLook NOTIFY changed)
    // Audience then stage: {role, enabled, tiles: [{id, name, kind, label, selected}]}.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(bool hasOutputs READ hasOutputs NOTIFY changed)
    // The selected output: {id, name, role, kind, label, formatLabel, ndiName, backdrop, screenColor,
    // brightness, contrast, saturation, colorNeutral, corners (eight numbers), pinIdentity, width, height};
    // empty when there is no output.
    Q_PROPERTY(QVariantMap selected READ selected NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
    // The displays read at opening (or at the last refresh): their labels, in `Displays::all` order.
    Q_PROPERTY(QStringList displayLabels READ displayLabels NOTIFY changed)
    Q_PROPERTY(QStringList ndiFormats READ ndiFormats CONSTANT)
    // What the active look shows on the selected output: {lookName, visible, layers: [{name, label, fullLabel,
    // on, templated, hasOptions, fixedLines}]} with the layers in stack order.
    Q_PROPERTY(QVariantMap lookScreen READ lookScreen NOTIFY changed)
    // The splitting settings shared by every output: sermonSentences, projectGuidedReading, songSentences,
    // songLines, maxVerses, verseNumbers.
    Q_PROPERTY(QVariantMap splitting READ splitting NOTIFY changed)
    Q_PROPERTY(QString previewLayer READ previewLayer WRITE setPreviewLayer NOTIFY changed)
    Q_PROPERTY(bool sampleMode READ sampleMode NOTIFY changed)
    // The preview's output view (see outputViewMap), with the output's corner pin left out.
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)
    // The NDI runtime's path, or empty while none is known to be installed.
    Q_PROPERTY(QString ndiRuntime READ ndiRuntime NOTIFY ndiRuntimeChanged)
    Q_PROPERTY(QString ndiRuntimeMissingText READ ndiRuntimeMissingText NOTIFY ndiRuntimeChanged)
public:
    // `displays` is what the dialog offers and labels (read once, as it opens); `now` dates the countdown of
    // the announcements sample.
    ScreensDialogModel(ScreensController* screens, ProjectionController* projection, QList<DisplayInfo> displays,
                       std::function<QDateTime()> now = {}, QObject* parent = nullptr);
    ~ScreensDialogModel() override;

    int revision() const { return revision_; }
    bool testPattern() const;
    bool identify() const;
    QVariantList looks() const;
    QVariantMap activeLook() const;
    QVariantList groups() const;
    bool hasOutputs() const;
    QVariantMap selected() const;
    QString selectedId() const;
    QStringList displayLabels() const;
    QStringList ndiFormats() const;
    QVariantMap lookScreen() const;
    QVariantMap splitting() const;
    QString previewLayer() const;
    void setPreviewLayer(const QString& layer);
    bool sampleMode() const;
    QVariantMap preview() const { return preview_; }
    QString ndiRuntime() const { return ndiRuntime_; }
    QString ndiRuntimeMissingText() const;

    // The French text in the interface language, "{name}" placeholders filled from `values`.
    Q_INVOKABLE QString tr(const QString& french, const QVariantMap& values = {}) const;

    // Header.
    Q_INVOKABLE void toggleIdentify();
    Q_INVOKABLE void toggleTestPattern();
    // The dialog left the screen: test patterns never outlive it, and this state stops following the controllers.
    Q_INVOKABLE void closed();

    // Looks bar. Names are trimmed; a blank name changes nothing.
    Q_INVOKABLE void activateLook(const QString& lookId);
    Q_INVOKABLE QString nextLookName() const;
    Q_INVOKABLE void addLook(const QString& name);
    Q_INVOKABLE void renameLook(const QString& lookId, const QString& name);
    Q_INVOKABLE void removeLook(const QString& lookId);

    // Output list. `role` is "audience" or "stage".
    Q_INVOKABLE void add(const QString& role);
    Q_INVOKABLE void select(const QString& outputId);
    Q_INVOKABLE void setGroupEnabled(const QString& role, bool on);
    Q_INVOKABLE void removeSelected();

    // Output tab, on the selected output.
    Q_INVOKABLE void setName(const QString& text);
    Q_INVOKABLE void chooseAutomatic();
    Q_INVOKABLE void chooseDisplay(int index);
    Q_INVOKABLE void chooseNdiFormat(int index);
    Q_INVOKABLE void chooseReserved();
    // {width, height, fps}: the custom size dialog's fields as it opens.
    Q_INVOKABLE QVariantMap customSizeTexts() const;
    // False, changing nothing, unless all three texts are integers.
    Q_INVOKABLE bool applyCustomSize(const QString& width, const QString& height, const QString& fps);
    Q_INVOKABLE void setNdiName(const QString& text);
    Q_INVOKABLE void refreshDisplays();
    // The connected monitors drawn in a `width` × `height` area ({id, primary, x, y, width, height, label, outputs}),
    // see `monitorTiles`; asked again at each `changed`.
    Q_INVOKABLE QVariantList monitors(double width, double height) const;
    Q_INVOKABLE void checkNdiRuntime();
    // "projection", "transparent" or "color".
    Q_INVOKABLE void setBackdrop(const QString& backdrop);
    Q_INVOKABLE void setScreenColor(const QColor& color);
    // `row` 0 brightness, 1 contrast, 2 saturation.
    Q_INVOKABLE void setColor(int row, double value);
    Q_INVOKABLE double sliderMinimum(int row) const;
    Q_INVOKABLE double sliderMaximum(int row) const;
    Q_INVOKABLE QString percentLabel(double value) const;
    Q_INVOKABLE void resetColor();
    Q_INVOKABLE void resetCorners();
    // A handle of the preview moved by (dx, dy) logical pixels over a box of w x h.
    Q_INVOKABLE void dragCorner(int corner, double dx, double dy, double w, double h);

    // Content tab, on the selected output in the active look. `kind` is empty for a layer row.
    Q_INVOKABLE void setLookVisible(bool visible);
    Q_INVOKABLE void setLayerOn(const QString& layer, bool on);
    // [{value, label}]: the picker's entries; `value` empty stands for no template.
    Q_INVOKABLE QVariantList templateEntries(const QString& layer, const QString& kind, int revision = 0) const;
    // The chosen entry's value: the template shown for the layer (or the agenda kind), empty for none.
    Q_INVOKABLE QString templateValue(const QString& layer, const QString& kind, int revision = 0) const;
    Q_INVOKABLE void chooseTemplate(const QString& layer, const QString& kind, const QString& templateId);
    Q_INVOKABLE void setFixedLines(const QString& layer, bool fixed);

    // Layer splitting (projection settings shared by every output). Count texts as typed.
    Q_INVOKABLE void setSermonSplit(bool bySentences);
    Q_INVOKABLE void submitSermonSentences(const QString& text);
    Q_INVOKABLE void setGuidedReading(bool on);
    Q_INVOKABLE void setSongSplit(bool byLines);
    Q_INVOKABLE void submitSongSentences(const QString& text);
    Q_INVOKABLE void submitMaxVerses(const QString& text);
    Q_INVOKABLE void setVerseNumbers(bool on);

signals:
    void changed();
    // Another output is selected: its editor starts afresh.
    void selectionChanged();
    void ndiRuntimeChanged();

private:
    const ScreensState& screensState() const;
    std::optional<OutputScreen> current() const;
    void set(const OutputScreen& screen);
    void changeSettings(const std::function<void(ProjectionSettings&)>& change);
    void setLayerChoice(ProjectionLayer layer, const std::function<LayerChoice(const LayerChoice&)>& change);
    void rebuild();
    void rebuildPreview();

    QPointer<ScreensController> screens_;
    QPointer<ProjectionController> projection_;
    QList<DisplayInfo> displays_;
    std::function<QDateTime()> now_;
    QString language_;
    std::optional<QString> selectedId_;
    QString editorId_;
    ProjectionLayer previewLayer_ = ProjectionLayer::bible;
    QDateTime sampleBuilt_;
    OutputPayload previewPayload_;
    QVariantMap preview_;
    bool holding_ = false;
    QString ndiRuntime_;
    int revision_ = 0;
};

} // namespace sorel::app
