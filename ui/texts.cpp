#include "ui/texts.h"

#include "core/app/translations.h"

namespace sorel::ui {

void Texts::setRevision(int revision)
{
    if (revision == revision_)
        return;
    revision_ = revision;
    emit revisionChanged();
}

QString Texts::tr(const QString& french, int, const QVariantMap& values) const
{
    TrArgs args;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        args.append({it.key(), it.value()});
    return sorel::tr(french, args);
}

} // namespace sorel::ui
