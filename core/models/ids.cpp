/*
 * Makes identifiers through a replaceable generator held for the whole process, and cuts them from
 * a random UUID while none is set.
 */
#include "core/models/ids.h"

#include <QUuid>

namespace sorel {

namespace {
std::function<QString()>& generator()
{
    static std::function<QString()> current;
    return current;
}
} // namespace

QString newOutputId()
{
    if (const auto& custom = generator())
        return custom();
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

void setOutputIdGenerator(std::function<QString()> next) { generator() = std::move(next); }

} // namespace sorel
