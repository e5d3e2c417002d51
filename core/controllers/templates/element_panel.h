// The properties panel of the chosen elements, without its window: what each control shows and what its change
// does, for one chosen element or several. Controls name a property key: a flattened key of the element
// ("rect.x", "opacity", "shadowBlur"), a colour ("fill", its ".a" and ".rgb" together) or one of the panel's own
// keys ("fillTransparency", "shadowAngle", "shadowDistance", "shadowOpacity", "shadowDial" and their "lineShadow"
// forms, "fillMode").
//
// With several chosen elements the panel shows and edits the primary one. A control is mixed ("—") when the
// keys its own edit changes on the primary element include one that differs among the chosen elements; a change
// is made on the primary element and carried to the others as the keys in which it differs from the same edit
// made with a neighbouring value (the value ± 1, the inverted switch, the opposite colour, another option), so
// a value typed on a mixed control reaches every element even when the primary already had it, and every other
// property of each element is kept. The chosen elements are read once per `rebuild`, for all the controls.
#pragma once

#include "core/json/json.h"
#include "core/models/templates/property_maps.h"
#include "core/models/templates/slide_template.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorel {

class TemplateEditor;

// The scrolling text's two fades from the "Retouches" range slider (0 … 100), its start thumb at `first` and its
// end thumb at `second`: the start fade is `first`, the end fade what `second` leaves before 100, each held to
// 0 … 50 and rounded. Linked, both edges take one value: the start thumb's, or the end thumb's when the start
// thumb stands at `currentStart` (the end one moved).
struct ScrollFades {
    int start = 0;
    int end = 0;
    bool operator==(const ScrollFades&) const = default;
};
ScrollFades scrollFadesAt(double first, double second, double currentStart, bool linked);

class ElementPanel {
public:
    explicit ElementPanel(TemplateEditor& editor);

    // Reads the chosen elements again; every value and mixed state after it is of that reading.
    void rebuild();

    const TemplateElement* primary() const { return primary_ ? &*primary_ : nullptr; }
    bool many() const { return chosen_.size() > 1; }
    // The primary element's id, then the others, as they were read.
    const QStringList& ids() const { return ids_; }

    // The value a control shows: null for a key the element has not (the control shows its default).
    Json value(const QString& key) const;
    bool mixed(const QString& key) const;
    // Whether the control fits every chosen element: a kind by its JSON name ("image", "icon"…) or one of the
    // groups "filled", "stroked", "rounded", "sided", "glassy", "media".
    bool applies(const QString& fit) const;
    // An on/off property over the chosen elements: 0 none on, 1 some, 2 all.
    int toggleState(const QString& key) const;

    // The tabs: "Texte" is enabled when every chosen element is a text, present when enabled or when one is; the
    // tab shown is the one asked for, "Forme" while "Texte" is asked for and not enabled.
    bool textTabEnabled() const;
    bool textTabPresent() const;
    int shownTab(int asked) const;

    // A value set on a control (a field, a slider, a switch): one undo step, or with `commit` false a step of
    // the gesture running. Nothing happens when nothing would change.
    void set(const QString& key, const Json& value, bool commit = true);
    void setColor(const QString& key, json::Argb color);
    // An option out of a list ("effect", "spectrumStyle"): reaches every element even when the primary has it.
    void choose(const QString& key, const QString& option);
    // Flattened keys set on the primary element as they are given (null removes a key): what changes on it is
    // carried to the others.
    void setMany(const PropertyMap& changes);
    // A toggle over several elements: set on all when only some have it, cleared on all when all have it.
    void toggle(const QString& key);
    // "Aucun" (0), "Couleur" (1), "Dégradé" (2), "Lueur" (3).
    void setFillMode(int mode);

    // A slider drag or a dial turn: one undo step from `begin` to `end`.
    void begin();
    void update(const QString& key, const Json& value) { set(key, value, false); }
    void end();
    // A step of a "Retouches" drag (inside `begin` … `end`), its thumbs at `first` and `second`: the fades of
    // `scrollFadesAt` for the primary element's start fade.
    void dragScrollFades(double first, double second, bool linked);

    // The size fields' proportion lock; it changes nothing in the template.
    bool lockRatio() const { return lockRatio_; }
    void setLockRatio(bool on) { lockRatio_ = on; }

    // The options of a list key, in their order.
    static QStringList options(const QString& key);
    static bool isColorKey(const QString& key);

private:
    PropertyMap changesFor(const QString& key, const Json& value) const;
    // The primary element as the control's edit makes it for a value; none when the value cannot be read.
    std::optional<TemplateElement> made(const QString& key, const Json& value) const;
    std::optional<TemplateElement> withChanges(const TemplateElement& element, const PropertyMap& changes) const;
    // The edit of a neighbouring value, whose difference with the edit of `value` is what reaches the others.
    std::optional<TemplateElement> neighbour(const QString& key, const Json& value,
                                             const std::optional<TemplateElement>& to) const;
    bool touchesMixed(const std::optional<TemplateElement>& probe) const;
    // Whether the control's edit for `value` changes, on the primary element, a key that differs among the chosen.
    bool probeTouchesMixed(const QString& key, const Json& value) const;
    void carry(const TemplateElement& to, const std::optional<TemplateElement>& from, bool commit);
    Json plain(const std::string& key) const;

    TemplateEditor& editor_;
    std::optional<TemplateElement> primary_;
    std::vector<TemplateElement> chosen_;
    QStringList ids_;
    PropertyMap props_;
    // The primary's properties with its shadow, line fill and line shadow on, so their values show while off.
    PropertyMap full_;
    QSet<QString> mixedKeys_;
    mutable QHash<QString, bool> mixedOf_;
    bool lockRatio_ = false;
};

} // namespace sorel
