/*
 * Derives a speaker's initials from the name, split at runs of white space so that doubled or
 * outer blanks give no empty word.
 */
#include "core/models/library/speaker.h"

#include <QRegularExpression>

namespace sorel {

QString Speaker::initials() const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = name.split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return words.front().left(1).toUpper();
    return (words.front().left(1) + words.back().left(1)).toUpper();
}

} // namespace sorel
