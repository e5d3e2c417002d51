#include "core/models/templates/template_fill.h"

#include "core/models/templates/text_fields.h"
#include "core/models/markup/markup.h"

#include <QRegularExpression>

namespace sorel {

const FieldContent* TemplateData::of(const QString& layer) const
{
    if (content && content->layer == layer)
        return &*content;
    if (const auto it = contents.constFind(layer); it != contents.constEnd())
        return &*it;
    return content ? &*content : nullptr;
}

namespace {

QString plainBand(const QString& band)
{
    if (!hasMarkup(band))
        return band;
    QString out;
    for (const MarkupRun& run : parseMarkup(band))
        out += run.text;
    return out;
}

QString joinedBands(const FieldContent& c)
{
    QStringList plain;
    for (const QString& band : c.bands)
        plain << plainBand(band);
    return plain.join(QStringLiteral("\n\n"));
}

QString fieldOf(const FieldContent& c, const QString& field)
{
    if (field == u"texte")
        return joinedBands(c);
    if (field == u"titre")
        return c.fields.contains(field) ? c.fields.value(field) : c.title;
    return c.fields.value(field);
}

QString layerOfPrefix(const QString& prefix)
{
    if (prefix.startsWith(QLatin1String("cantique")))
        return QStringLiteral("cantiques");
    if (prefix == u"sermons" || prefix.startsWith(QLatin1String("citation")))
        return QStringLiteral("citations");
    if (prefix.startsWith(QLatin1String("annonce")))
        return QStringLiteral("annonces");
    return prefix; // bible, agenda
}

} // namespace

QString fillTemplateText(
    const QString& text, const FieldContent* content, const TemplateData* data, std::optional<QDateTime> now)
{
    if (!text.contains(u'{'))
        return text;
    TemplateData local;
    if (!data) {
        if (content)
            local.content = *content;
        local.now = now;
        data = &local;
    }
    const FieldContent* main = content ? content : (data->content ? &*data->content : nullptr);
    const QDateTime time = now ? *now : data->now ? *data->now : QDateTime::currentDateTime();

    static const QRegularExpression token(QStringLiteral(R"(\{([^{}]*)\})"));
    static const QRegularExpression agenda(QStringLiteral(R"(^agendas\.(\w+)\.(\w+)$)"));
    static const QRegularExpression prefixed(
        QStringLiteral(R"(^(bible|cantiques?|citations?|sermons|agenda|annonces?)\.(\w+)$)"));

    auto valueOf = [&](const QString& name) -> std::optional<QString> {
        if (name == u"texte")
            return main ? joinedBands(*main) : QString();
        if (name == u"titre")
            return main ? main->title : QString();
        if (name == u"langue1")
            return main && !main->bands.isEmpty() ? plainBand(main->bands[0]) : QString();
        if (name == u"langue2")
            return main && main->bands.size() > 1 ? plainBand(main->bands[1]) : QString();
        if (name == u"heure")
            return formatTime(time, TimeFmt::hm, true);
        if (name == u"date")
            return formatDate(time, DateFmt::short_);
        if (const QRegularExpressionMatch m = agenda.match(name); m.hasMatch()) {
            const FieldContent* c = data->of(QStringLiteral("agenda"));
            if (!c || c->layer != u"agenda")
                return QString();
            const QString kind = m.captured(1);
            if (kind != u"tous" && !data->preview && c->fields.value(QStringLiteral("type")) != kind)
                return QString();
            return fieldOf(*c, m.captured(2));
        }
        if (const QRegularExpressionMatch m = prefixed.match(name); m.hasMatch()) {
            const QString layer = layerOfPrefix(m.captured(1));
            const QString field = m.captured(2);
            if (layer == u"annonces") {
                if (field == u"message")
                    return data->message.value_or(QString());
                if (field == u"compte")
                    return countdownText(time, data->countdownTarget);
                if (field == u"legende") {
                    if (!data->countdownTarget)
                        return QString();
                    return *data->countdownTarget > time ? data->countdownCaption : data->countdownEndText;
                }
                return QString();
            }
            const FieldContent* c = data->of(layer);
            if (!c || c->layer != layer)
                return QString();
            return fieldOf(*c, field);
        }
        return std::nullopt;
    };

    QString out;
    qsizetype last = 0;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const std::optional<QString> value = valueOf(m.captured(1));
        out += value ? *value : m.captured(0);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace sorel
