#include "app/controllers/templates/element_properties_model.h"

#include "app/controllers/templates/template_editor_page_model.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/templates/template_editor.h"
#include "core/json/variant_json.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/templates/effect_kinds.h"
#include "core/models/templates/num_field.h"
#include "core/models/templates/shadow_polar.h"
#include "core/models/templates/text_fields.h"
#include "ui/icon_catalog.h"

#include <cmath>

namespace sorel::app {

namespace {

QVariant variantOf(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return json::text(value.get<std::string>());
    return {};
}

void changesOf(const QVariantMap& changes, PropertyMap& map)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        map[it.key().toStdString()] = jsonFromVariant(it.value());
}

} // namespace

ElementPropertiesModel::ElementPropertiesModel(TemplateEditorPageModel* editorPage, QObject* parent)
    : QObject(parent)
    , editorPage_(editorPage)
    , panel_(editorPage->editor())
{
    // The panel follows the editor, except while a gesture on the canvas holds it: then once the gesture ends.
    const auto follow = [this] {
        if (editorPage_ && !editorPage_->panelHeld())
            rebuild();
    };
    connect(editorPage, &TemplateEditorPageModel::changed, this, follow);
    connect(editorPage, &TemplateEditorPageModel::panelChanged, this, follow);
    rebuild();
}

void ElementPropertiesModel::rebuild()
{
    panel_.rebuild();
    ++revision_;
    const QString key = panelKey();
    if (key != panelKey_) {
        // A panel that starts afresh starts with its proportions unlocked.
        panelKey_ = key;
        if (panel_.lockRatio()) {
            panel_.setLockRatio(false);
            emit lockChanged();
        }
    }
    emit changed();
}

QString ElementPropertiesModel::kind() const
{
    const TemplateElement* e = panel_.primary();
    return e ? QString::fromLatin1(json::nameOf(e->type).data()) : QString();
}

QString ElementPropertiesModel::title() const
{
    const TemplateElement* e = panel_.primary();
    if (!e)
        return {};
    if (panel_.many())
        return sorel::tr(QStringLiteral("{n} objets choisis"), {{QStringLiteral("n"), QString::number(count())}});
    return sorel::tr(e->label());
}

int ElementPropertiesModel::tab() const
{
    return editorPage_ ? panel_.shownTab(editorPage_->editor().tab()) : 0;
}

QString ElementPropertiesModel::panelKey() const
{
    const TemplateElement* e = panel_.primary();
    if (!e)
        return {};
    return e->id + QStringLiteral("-") + QString::number(tab()) + QStringLiteral("-")
        + (panel_.many() ? QStringLiteral("false") : QStringLiteral("true"));
}

void ElementPropertiesModel::setLockRatio(bool on)
{
    if (on == panel_.lockRatio())
        return;
    panel_.setLockRatio(on);
    emit lockChanged();
}

QString ElementPropertiesModel::mediaName() const
{
    const TemplateElement* e = panel_.primary();
    if (!e || e->imagePath.isEmpty())
        return sorel::tr(QStringLiteral("Aucune vidéo"));
    const qsizetype cut = std::max(e->imagePath.lastIndexOf(u'/'), e->imagePath.lastIndexOf(u'\\'));
    return e->imagePath.mid(cut + 1);
}

QString ElementPropertiesModel::glassTip() const
{
    const TemplateElement* e = panel_.primary();
    if (!e)
        return {};
    if ((e->glass > 0 || e->liquid > 0) && double(e->fill >> 24) / 255 > 0.6)
        return sorel::tr(QStringLiteral(
            "Astuce : un remplissage transparent (10 à 40 %) laisse voir le verre et ce qui est derrière."));
    if (e->liquid > 0)
        return sorel::tr(QStringLiteral("Verre épais : le fond se courbe et grossit sur les bords, avec reflets. "
                                        "Un peu de verre dépoli (8 à 20) donne un verre givré."));
    return {};
}

QVariantMap ElementPropertiesModel::iconGlyph() const
{
    const TemplateElement* e = panel_.primary();
    if (!e)
        return {};
    const ui::IconGlyph glyph = ui::documentIconNamed(e->icon);
    const char32_t point = glyph.codePoint;
    return {{QStringLiteral("glyph"), QString::fromUcs4(&point, 1)},
            {QStringLiteral("family"), ui::iconFontFamily(glyph.style)}};
}

QVariantList ElementPropertiesModel::effectOptions() const
{
    QVariantList list;
    for (const EffectKind& kind : effectKinds())
        list << QVariantMap{{QStringLiteral("key"), QString::fromLatin1(kind.key)},
                            {QStringLiteral("label"), sorel::tr(QString::fromUtf8(kind.label))}};
    return list;
}

QVariantList ElementPropertiesModel::styleOptions() const
{
    QVariantList list;
    for (const SpectrumStyle& style : spectrumStyles())
        list << QVariantMap{{QStringLiteral("key"), QString::fromLatin1(style.key)},
                            {QStringLiteral("label"), sorel::tr(QString::fromUtf8(style.label))}};
    return list;
}

QVariantList ElementPropertiesModel::palettes() const
{
    QVariantList list;
    for (const SpectrumPalette& palette : spectrumPalettes())
        list << QVariantMap{{QStringLiteral("key"), QString::fromLatin1(palette.key)},
                            {QStringLiteral("label"), sorel::tr(QString::fromUtf8(palette.label))},
                            {QStringLiteral("first"), QColor::fromRgba(palette.colors[0])},
                            {QStringLiteral("second"), QColor::fromRgba(palette.colors[1])}};
    return list;
}

QVariantList ElementPropertiesModel::textOptions(const QString& key, bool hour24) const
{
    QVariantList list;
    auto add = [&](auto tag) {
        for (const auto& [value, name] : enumNames(tag)) {
            QString text = sorel::tr(label(value));
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, TimeFmt>)
                if (value != TimeFmt::none)
                    text = formatTime(QDateTime(QDate(2026, 1, 4), QTime(13, 23, 45)), value, hour24);
            list << QVariantMap{{QStringLiteral("key"), QString::fromLatin1(name.data(), qsizetype(name.size()))},
                                {QStringLiteral("label"), text}};
        }
    };
    if (key == u"textCase")
        add(TextCase{});
    else if (key == u"fit")
        add(TextFit{});
    else if (key == u"lineFillWidth")
        add(LineFillWidth{});
    else if (key == u"scrollDir")
        add(ScrollDir{});
    else if (key == u"scrollStart")
        add(ScrollStart{});
    else if (key == u"textFn")
        add(TextFn{});
    else if (key == u"dateFormat")
        add(DateFmt{});
    else if (key == u"timeFormat")
        add(TimeFmt{});
    return list;
}

QString ElementPropertiesModel::functionPreview() const
{
    const TemplateElement* e = panel_.primary();
    const std::optional<QString> text = e ? functionText(*e, QDateTime::currentDateTime()) : std::nullopt;
    if (!text)
        return {};
    return sorel::tr(QStringLiteral("Aperçu : {texte}  ·  la zone affiche ceci à la place de son texte."),
                     {{QStringLiteral("texte"), *text}});
}

QString ElementPropertiesModel::setCountdown(const QString& typed)
{
    const TemplateElement* e = panel_.primary();
    if (!e)
        return {};
    if (const std::optional<QString> refusal = countdownRefusal(typed, e->timer))
        return sorel::tr(*refusal);
    panel_.set(QStringLiteral("countdownTo"), json::utf8(typed.trimmed()));
    return {};
}

void ElementPropertiesModel::setTextStroke(bool on)
{
    const TemplateElement* e = panel_.primary();
    if (!e)
        return;
    PropertyMap changes = PropertyMap::object();
    changes["textStrokeWidth"] = on ? 2 : 0;
    if (json::Argb(e->textStroke) >> 24 == 0) {
        changes["textStroke.a"] = 0xFF;
        changes["textStroke.rgb"] = 0;
    }
    panel_.setMany(changes);
}

void ElementPropertiesModel::setLineFill(bool on)
{
    const TemplateElement* e = panel_.primary();
    if (!e)
        return;
    PropertyMap changes = PropertyMap::object();
    changes["lineFill"] = on;
    if (on && json::Argb(e->fill) >> 24 == 0 && !e->hasGradient()) {
        changes["fill.a"] = 0x99;
        changes["fill.rgb"] = 0;
    }
    panel_.setMany(changes);
}

QString ElementPropertiesModel::maxCharsHint() const
{
    const TemplateElement* e = panel_.primary();
    const int n = e ? e->maxChars : 0;
    if (n < 1)
        return sorel::tr(QStringLiteral("0 : sans limite"));
    return sorel::tr(QStringLiteral("Ex. : « {exemple} »"),
                     {{QStringLiteral("exemple"), truncateText(QStringLiteral("Apocalypse"), n)}});
}

QVariant ElementPropertiesModel::value(const QString& key) const
{
    const Json v = panel_.value(key);
    if (ElementPanel::isColorKey(key))
        return v.is_number() ? QVariant(QColor::fromRgba(v.get<json::Argb>())) : QVariant();
    return variantOf(v);
}

QString ElementPropertiesModel::fieldText(const QString& key) const
{
    if (panel_.mixed(key))
        return {};
    const Json v = panel_.value(key);
    return v.is_number() ? numFieldText(v.get<double>()) : QStringLiteral("0");
}

void ElementPropertiesModel::set(const QString& key, const QVariant& value)
{
    if (ElementPanel::isColorKey(key) && value.canConvert<QColor>())
        panel_.setColor(key, value.value<QColor>().rgba());
    else
        panel_.set(key, jsonFromVariant(value));
}

void ElementPropertiesModel::update(const QString& key, const QVariant& value)
{
    panel_.update(key, jsonFromVariant(value));
}

void ElementPropertiesModel::setMany(const QVariantMap& changes)
{
    PropertyMap map = PropertyMap::object();
    changesOf(changes, map);
    panel_.setMany(map);
}

bool ElementPropertiesModel::submit(const QString& key, const QString& typed, double minimum, double maximum)
{
    const std::optional<double> read = parseNumField(typed);
    if (!read)
        return false;
    panel_.set(key, std::clamp(*read, minimum, maximum));
    return true;
}

QVariant ElementPropertiesModel::dialAngle(double x, double y) const
{
    const std::optional<double> angle = dialAngleAt(QPointF(x, y));
    return angle ? QVariant(*angle) : QVariant();
}

QString ElementPropertiesModel::ticket() const
{
    return panel_.ids().join(u'/');
}

void ElementPropertiesModel::setColorFor(const QString& ticket, const QString& key, const QColor& color)
{
    if (still(ticket) && color.isValid())
        panel_.setColor(key, color.rgba());
}

void ElementPropertiesModel::setManyFor(const QString& ticket, const QVariantMap& changes)
{
    if (still(ticket))
        setMany(changes);
}

void ElementPropertiesModel::replaceImage() { runDetached(replaceImageOf(ticket())); }
void ElementPropertiesModel::replaceVideo() { runDetached(replaceVideoOf(ticket())); }

QCoro::Task<void> ElementPropertiesModel::replaceImageOf(QString ticket)
{
    const QPointer<ElementPropertiesModel> self(this);
    if (!editorPage_)
        co_return;
    QCoro::Task<std::optional<QString>> asking = editorPage_->chooseImage(sorel::tr(QStringLiteral("Changer l'image…")));
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen || !self || !self->editorPage_ || !self->still(ticket))
        co_return;
    if (const std::optional<QString> path = self->editorPage_->editor().importImage(*chosen))
        self->setMany({{QStringLiteral("imagePath"), *path}});
}

QCoro::Task<void> ElementPropertiesModel::replaceVideoOf(QString ticket)
{
    const QPointer<ElementPropertiesModel> self(this);
    if (!editorPage_)
        co_return;
    QCoro::Task<std::optional<QString>> choosing = editorPage_->chooseVideo();
    const std::optional<QString> path = co_await std::move(choosing);
    if (path && self && self->still(ticket))
        self->setMany({{QStringLiteral("imagePath"), *path}});
}

void ElementPropertiesModel::setTab(int tab)
{
    if (editorPage_)
        editorPage_->editor().setTab(tab);
}

void ElementPropertiesModel::align(const QString& key)
{
    if (editorPage_)
        editorPage_->align(key);
}

void ElementPropertiesModel::back()
{
    if (editorPage_)
        editorPage_->editor().setSelected(std::nullopt);
}

} // namespace sorel::app
