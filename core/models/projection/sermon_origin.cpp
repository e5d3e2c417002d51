/*
 * Formats dates and paragraph numbers as text and flattens a quotation's origin into the key and
 * value fields that templates read.
 */
#include "core/models/projection/sermon_origin.h"

#include <QStringList>

#include <algorithm>

namespace sorel {

QString agendaDateLabel(const QDate& date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

QString numberRuns(QList<int> numbers)
{
    // Sorting has to come first, as unique drops only neighbouring repeats and the run search
    // expects ascending values: 5,2,1,3,2 becomes 1,2,3,5 and then "1-3,5".
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QStringList runs;
    for (qsizetype i = 0; i < numbers.size();) {
        qsizetype j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        runs << (j == i ? QString::number(numbers[i])
                        : QStringLiteral("%1-%2").arg(numbers[i]).arg(numbers[j]));
        i = j + 1;
    }
    return runs.join(u',');
}

QMap<QString, QString> citationFields(const CitationOrigin& origin)
{
    QMap<QString, QString> fields;
    for (const auto& [key, value] : origin.details)
        fields.insert(key, value);
    // Inserted after the details because insert replaces an existing key: a detail named "titre"
    // gives way to the origin's own title.
    fields.insert(QStringLiteral("titre"), origin.title);
    fields.insert(QStringLiteral("paragraphes"), numberRuns(origin.paragraphs));
    fields.insert(QStringLiteral("date"), origin.date);
    fields.insert(QStringLiteral("orateur"), origin.speaker);
    fields.insert(QStringLiteral("lieu"), origin.place);
    return fields;
}

} // namespace sorel
