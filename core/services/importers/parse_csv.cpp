#include "core/services/importers/parse_csv.h"

namespace sorel {

std::vector<QStringList> parseCsv(const QString& text)
{
    const QStringView firstLine = QStringView(text).left(text.indexOf(u'\n'));
    const QChar separator = firstLine.count(u';') > firstLine.count(u',') ? u';' : u',';
    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    const auto endRow = [&] {
        row << cell;
        cell.clear();
        if (std::any_of(row.begin(), row.end(), [](const QString& c) { return !c.isEmpty(); }))
            rows.push_back(row);
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            row << cell;
            cell.clear();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            endRow();
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

} // namespace sorel
