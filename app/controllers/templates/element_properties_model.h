// The properties panel of the chosen elements as its view sees it: the frame (title, tabs, the key that makes
// the panel start afresh) and, for every control, its value, "—" state and greying by property key, read from one
// `ElementPanel` rebuilt once per change of the editor, never while a canvas gesture holds the panel. Changes,
// gestures, typed numbers, picked colours and media go through the editor as one undo step each; a colour or a
// file that comes back from a dialog reaches the elements only while the same ones are chosen as when it opened.
#pragma once

#include "core/controllers/templates/element_panel.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

namespace sorel::app {

class TemplateEditorPageModel;

class ElementPropertiesModel : public QObject {
    Q_OBJECT
    // Changes with every rebuild: the controls' bindings read it so they read their values again.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool many READ many NOTIFY changed)
    // The primary element's kind by its JSON name.
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The element's label for one, "{n} objets choisis" for several.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The tab shown: 0 "Forme", 1 "Texte", 2 "Animation".
    Q_PROPERTY(int tab READ tab NOTIFY changed)
    Q_PROPERTY(bool textTabPresent READ textTabPresent NOTIFY changed)
    Q_PROPERTY(bool textTabEnabled READ textTabEnabled NOTIFY changed)
    // The primary id, the tab shown and the one/several mode: the panel starts afresh when it changes.
    Q_PROPERTY(QString panelKey READ panelKey NOTIFY changed)
    Q_PROPERTY(bool lockRatio READ lockRatio WRITE setLockRatio NOTIFY lockChanged)
    // The video's file name, after its last "/" or "\", or "Aucune vidéo".
    Q_PROPERTY(QString mediaName READ mediaName NOTIFY changed)
    // The glass tip shown under the glass sliders, or empty.
    Q_PROPERTY(QString glassTip READ glassTip NOTIFY changed)
    // {glyph, family} of the icon element's icon.
    Q_PROPERTY(QVariantMap iconGlyph READ iconGlyph NOTIFY changed)
    // [{key, label}] of the effect kinds and spectrum styles; [{key, label, first, second}] of the palettes.
    Q_PROPERTY(QVariantList effectOptions READ effectOptions CONSTANT)
    Q_PROPERTY(QVariantList styleOptions READ styleOptions CONSTANT)
    Q_PROPERTY(QVariantList palettes READ palettes CONSTANT)
public:
    ElementPropertiesModel(TemplateEditorPageModel* editorPage, QObject* parent = nullptr);

    int revision() const { return revision_; }
    bool shown() const { return panel_.primary() != nullptr; }
    bool many() const { return panel_.many(); }
    QString kind() const;
    int count() const { return int(panel_.ids().size()); }
    QString title() const;
    int tab() const;
    bool textTabPresent() const { return panel_.textTabPresent(); }
    bool textTabEnabled() const { return panel_.textTabEnabled(); }
    QString panelKey() const;
    bool lockRatio() const { return panel_.lockRatio(); }
    void setLockRatio(bool on);
    QString mediaName() const;
    QString glassTip() const;
    QVariantMap iconGlyph() const;
    QVariantList effectOptions() const;
    QVariantList styleOptions() const;
    QVariantList palettes() const;
    const ElementPanel& panel() const { return panel_; }

    // A colour key reads as a colour; numbers, switches and texts as they are; null when the element has none.
    Q_INVOKABLE QVariant value(const QString& key) const;
    Q_INVOKABLE bool mixed(const QString& key) const { return panel_.mixed(key); }
    Q_INVOKABLE bool applies(const QString& fit) const { return panel_.applies(fit); }
    Q_INVOKABLE int toggleState(const QString& key) const { return panel_.toggleState(key); }
    // The text of a numeric field: empty when mixed.
    Q_INVOKABLE QString fieldText(const QString& key) const;

    Q_INVOKABLE void set(const QString& key, const QVariant& value);
    Q_INVOKABLE void choose(const QString& key, const QString& option) { panel_.choose(key, option); }
    Q_INVOKABLE void setMany(const QVariantMap& changes);
    Q_INVOKABLE void toggle(const QString& key) { panel_.toggle(key); }
    Q_INVOKABLE void setFillMode(int mode) { panel_.setFillMode(mode); }
    // Typed text of a field: read with either decimal mark, clamped to [minimum, maximum], then set; false,
    // with nothing stored, when the text is no number.
    Q_INVOKABLE bool submit(const QString& key, const QString& typed, double minimum, double maximum);
    Q_INVOKABLE void begin() { panel_.begin(); }
    Q_INVOKABLE void update(const QString& key, const QVariant& value);
    Q_INVOKABLE void end() { panel_.end(); }
    // A step of the "Retouches" range slider's drag, its thumbs at `first` and `second` (0 … 100).
    Q_INVOKABLE void dragScrollFades(double first, double second, bool linked)
    {
        panel_.dragScrollFades(first, second, linked);
    }
    // The dial's angle for a pointer at (x, y) from its centre, or null near the centre.
    Q_INVOKABLE QVariant dialAngle(double x, double y) const;

    // The chosen elements, named for a dialog that opens: what it gives back applies to them only.
    Q_INVOKABLE QString ticket() const;
    Q_INVOKABLE void setColorFor(const QString& ticket, const QString& key, const QColor& color);
    Q_INVOKABLE void setManyFor(const QString& ticket, const QVariantMap& changes);
    // "Changer l'image…" and "Changer la vidéo…": the desktop's dialog, then the copy of the image in the
    // projection folder (a snack and no change when it cannot be made) or the video in the library.
    Q_INVOKABLE void replaceImage();
    Q_INVOKABLE void replaceVideo();

    // [{key, label}] of a list of the text tab ("textCase", "fit", "lineFillWidth", "scrollDir", "scrollStart",
    // "textFn", "dateFormat"), labels translated; "timeFormat" gives the times 13:23 and 13:23:45 in the form of
    // `hour24`, after "Aucune heure".
    Q_INVOKABLE QVariantList textOptions(const QString& key, bool hour24 = true) const;
    // "Aperçu : …" of the primary element's clock or countdown now; empty without a function.
    Q_INVOKABLE QString functionPreview() const;
    // A countdown typed in the field: stored trimmed when it reads as the primary element's kind of countdown
    // (an empty text back), else nothing is stored and the reason comes back.
    Q_INVOKABLE QString setCountdown(const QString& typed);
    // "Trait": on gives a 2 px outline in its colour, opaque black when that is transparent; off a width of 0.
    Q_INVOKABLE void setTextStroke(bool on);
    // "Lignes uniquement": on also gives a text without fill or gradient bands in black at 60 %.
    Q_INVOKABLE void setLineFill(bool on);
    // "Ex. : « Apoc… »" for a character limit, or "0 : sans limite".
    Q_INVOKABLE QString maxCharsHint() const;

    Q_INVOKABLE void setTab(int tab);
    Q_INVOKABLE void align(const QString& key);
    // "Retour au modèle": nothing chosen.
    Q_INVOKABLE void back();

Q_SIGNALS:
    void changed();
    void lockChanged();

private:
    void rebuild();
    bool still(const QString& ticket) const { return ticket == this->ticket(); }
    QCoro::Task<void> replaceImageOf(QString ticket);
    QCoro::Task<void> replaceVideoOf(QString ticket);

    QPointer<TemplateEditorPageModel> editorPage_;
    ElementPanel panel_;
    int revision_ = 0;
    QString panelKey_;
};

} // namespace sorel::app
