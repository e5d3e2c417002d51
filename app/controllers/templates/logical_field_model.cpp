#include "app/controllers/templates/logical_field_model.h"

#include "app/app/read_optional.h"
#include "core/app/translations.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/models/templates/slide_template.h"

#include <QFontDatabase>
#include <QVariantMap>

namespace sorel::app {

LogicalFieldModel::LogicalFieldModel(ProviderScope* scope, QObject* parent)
    : QObject(parent), agendas_(readOptional(scope, agendaControllerProvider()))
{
    if (agendas_) {
        samples_.sync(agendas_->state());
        connect(agendas_.get(), &StateNotifierBase::stateChanged, this, [this] {
            if (samples_.sync(agendas_->state()))
                emit changed();
        });
    }
}

QString LogicalFieldModel::help() const
{
    const QString t = text_.trimmed();
    if (t.isEmpty())
        return sorel::tr(QStringLiteral("Tapez « cantiques. », « bible. », « sermons. », « agendas.citations. »…"));
    if (const auto label = logicalNameLabel(t, samples_.blockLabels()))
        return sorel::tr(*label);
    return sorel::tr(QStringLiteral("Nom logique inconnu : la zone restera vide"));
}

bool LogicalFieldModel::known() const
{
    const QString t = text_.trimmed();
    return !t.isEmpty() && logicalNameLabel(t, samples_.blockLabels()).has_value();
}

QVariantList LogicalFieldModel::options() const
{
    QVariantList list;
    for (const LogicalNameOption& o : logicalNameOptions(text_, samples_.blockLabels()))
        list.append(QVariantMap{{QStringLiteral("name"), o.name}, {QStringLiteral("label"), sorel::tr(o.label)},
                                {QStringLiteral("group"), o.group}});
    return list;
}

QString LogicalFieldModel::fixedFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

void LogicalFieldModel::setValue(const QString& value, bool focused)
{
    if (started_ && (focused || value == received_))
        return;
    started_ = true;
    received_ = value;
    linked_ = isLinkedText(value);
    const QString shown = linked_ ? bareLogicalName(value) : value;
    if (shown != text_)
        text_ = shown;
    emit changed();
}

QString LogicalFieldModel::type(const QString& typed)
{
    text_ = typed;
    emit changed();
    return linked_ ? linkedTextOf(typed) : typed;
}

QVariant LogicalFieldModel::setLinked(bool on, const QString& value)
{
    linked_ = on;
    text_ = on && isLinkedText(value) ? bareLogicalName(value) : QString();
    emit changed();
    if (on)
        return {};
    return QString();
}

} // namespace sorel::app
