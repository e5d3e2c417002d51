// The origin of a projected quotation (a paragraph of a sermon or book) and the template fields it fills.
//
// The agenda records it when the quotation is shown; templates read its fields ("titre", "paragraphes"...).
#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <utility>

namespace sorel {

struct CitationOrigin {
    // Language code, ":" and the message identifier.
    QString messageId;
    QString title;
    QString date;
    QString speaker;
    QString place;
    QList<int> paragraphs;
    // Extra template fields, in the order they were added.
    QList<std::pair<QString, QString>> details;

    bool operator==(const CitationOrigin&) const = default;
};

// Two-digit day, "/", two-digit month, "/", year.
QString agendaDateLabel(const QDate& date);

// Sorted numbers without repeats, runs of consecutive numbers written "first-last", joined by ",": "1-3,5".
QString numberRuns(QList<int> numbers);

// The template fields of a quotation: its details, then "titre", "paragraphes", "date", "orateur" and "lieu".
QMap<QString, QString> citationFields(const CitationOrigin& origin);

} // namespace sorel
