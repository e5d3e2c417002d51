/*
 * Presents the primary element's keyframes as lists for a panel and turns typed values back into
 * keyframes. The getters read the editor afresh at each call; the playhead alone is kept, renewed
 * by refresh() when the editor reports a change. Edits build a new key list and end in store(),
 * which hands the element to the editor when it differs from the current one.
 */
#include "app/controllers/templates/motion_tab_model.h"

#include "app/controllers/templates/template_editor_page_model.h"
#include "core/app/translations.h"
#include "core/controllers/templates/template_editor.h"
#include "core/json/json.h"
#include "core/models/template_editor/keyframes.h"
#include "core/models/templates/num_field.h"

#include <cmath>

namespace sorel::app {

namespace {

// The key stays untranslated and the label goes through tr, so a choice is matched by the same key
// in any language. Without a keep function all values are listed.
template <typename E>
QVariantList optionsOf(bool (*keep)(E) = nullptr)
{
    QVariantList out;
    for (const auto& [value, name] : enumNames(E{}))
        if (!keep || keep(value))
            out.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(name.data(), qsizetype(name.size()))},
                                   {QStringLiteral("label"), sorel::tr(label(value))}});
    return out;
}

bool notTextKind(MotionKind kind) { return !isTextKind(kind); }

} // namespace

MotionTabModel::MotionTabModel(TemplateEditorPageModel* editorPage, QObject* parent)
    : QObject(parent)
    , editorPage_(editorPage)
{
    // The page is dereferenced here, so it must exist at construction. Later reads test
    // editorPage_, which turns null when the page is destroyed.
    connect(&editorPage->editor(), &TemplateEditor::changed, this, &MotionTabModel::refresh);
    refresh();
}

const TemplateElement* MotionTabModel::primary() const
{
    return editorPage_ ? editorPage_->editor().element() : nullptr;
}

void MotionTabModel::refresh()
{
    playhead_ = editorPage_ ? editorPage_->editor().playhead() : std::nullopt;
    emit changed();
}

QVariantList MotionTabModel::kindOptions() const
{
    // With no primary element the text-only kinds are left out as well.
    const TemplateElement* e = primary();
    return e && e->type == ElementType::text ? optionsOf<MotionKind>() : optionsOf<MotionKind>(notTextKind);
}

QVariantList MotionTabModel::easeOptions() const { return optionsOf<MotionEase>(); }
QVariantList MotionTabModel::loopOptions() const { return optionsOf<LoopKind>(); }

QVariantList MotionTabModel::keys() const
{
    QVariantList out;
    const TemplateElement* e = primary();
    if (!e)
        return out;
    // Scale and opacity are kept as factors and shown as percentages: 1.25 becomes 125.
    // setKeyField() divides by 100 on the way back.
    for (const MotionKey& k : e->keys)
        out.append(QVariantMap{{QStringLiteral("atMs"), numFieldText(k.atMs)}, {QStringLiteral("dx"), numFieldText(k.dx)},
                               {QStringLiteral("dy"), numFieldText(k.dy)},
                               {QStringLiteral("scale"), numFieldText(k.scale * 100)},
                               {QStringLiteral("rotation"), numFieldText(k.rotation)},
                               {QStringLiteral("opacity"), numFieldText(k.opacity * 100)},
                               {QStringLiteral("ease"), QString::fromLatin1(json::nameOf(k.ease).data())}});
    return out;
}

bool MotionTabModel::keysLoop() const
{
    const TemplateElement* e = primary();
    return e && e->keysLoop;
}

QString MotionTabModel::addLabel() const
{
    // The playhead is in milliseconds: 1500 gives "1.50" in the label.
    if (!playhead_)
        return sorel::tr(QStringLiteral("Ajouter une clé"));
    return sorel::tr(QStringLiteral("Clé à {t} s"), {{QStringLiteral("t"), QString::number(*playhead_ / 1000, 'f', 2)}});
}

void MotionTabModel::store(std::vector<MotionKey> keys, std::optional<bool> loop)
{
    const TemplateElement* e = primary();
    if (!e)
        return;
    TemplateElement changed = *e;
    changed.keys = std::move(keys);
    if (loop)
        changed.keysLoop = *loop;
    // Typing the value already kept ends here, so it makes no edit.
    if (changed == *e)
        return;
    editorPage_->editor().editChosen(changed);
}

bool MotionTabModel::setKeyField(int index, const QString& field, const QString& typed)
{
    // False also stands for no primary element, an index outside the list or an unknown field
    // name.
    const TemplateElement* e = primary();
    const std::optional<double> read = parseNumField(typed);
    if (!e || !read || index < 0 || index >= int(e->keys.size()))
        return false;
    MotionKey key = e->keys[std::size_t(index)];
    // A typed opacity of 150 gives 1.5 and is held at 1; a scale of 150 stays 1.5, as it has no
    // bound here.
    const double v = *read;
    if (field == u"atMs")
        key.atMs = keyTime(v);
    else if (field == u"dx")
        key.dx = v;
    else if (field == u"dy")
        key.dy = v;
    else if (field == u"scale")
        key.scale = v / 100;
    else if (field == u"rotation")
        key.rotation = v;
    else if (field == u"opacity")
        key.opacity = std::clamp(v / 100, 0.0, 1.0);
    else
        return false;
    store(replaceKey(e->keys, index, key).keys);
    return true;
}

void MotionTabModel::setKeyEase(int index, const QString& ease)
{
    const TemplateElement* e = primary();
    const std::optional<MotionEase> chosen = json::enumFromName<MotionEase>(ease.toStdString());
    if (!e || !chosen || index < 0 || index >= int(e->keys.size()))
        return;
    MotionKey key = e->keys[std::size_t(index)];
    key.ease = *chosen;
    store(replaceKey(e->keys, index, key).keys);
}

void MotionTabModel::removeKey(int index)
{
    // The qualified name is needed: inside the class, removeKey alone would find this method.
    if (const TemplateElement* e = primary())
        store(sorel::removeKey(e->keys, index));
}

void MotionTabModel::addKey()
{
    const TemplateElement* e = primary();
    if (!e)
        return;
    // The empty test must come before back(), which needs at least one key.
    const double at = playhead_ ? *playhead_ : e->keys.empty() ? 0 : e->keys.back().atMs + 1000;
    store(sorel::addKey(e->keys, keyAt(e->keys, e->keysLoop, at)).keys);
}

// The explicit false matters: with the loop left out, store() would keep the old flag.
void MotionTabModel::clearKeys() { store({}, false); }

void MotionTabModel::setKeysLoop(bool on)
{
    if (const TemplateElement* e = primary())
        store(e->keys, on);
}

} // namespace sorel::app
