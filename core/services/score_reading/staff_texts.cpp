// The texts of the engraving analysis: rows of ordinary characters turned into lines, and the title, subtitle,
// composer, lyricist and tempo read from the header rows printed above the music of the first page.
#include "core/services/score_reading/staff_engraving.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace sorel::detail {

namespace {

bool privateUse(int unicode) { return unicode >= 0xE000 && unicode <= 0xF8FF; }

double rowLeft(const TextRow& row)
{
    double left = row.front()->left;
    for (const Char* c : row)
        left = std::min(left, c->left);
    return left;
}

double rowRight(const TextRow& row)
{
    double right = row.front()->right;
    for (const Char* c : row)
        right = std::max(right, c->right);
    return right;
}

QString joined(const std::vector<const TextRow*>& rows, const QString& separator)
{
    QStringList texts;
    for (const TextRow* row : rows)
        texts << rowText(*row);
    return texts.join(separator);
}

} // namespace

double letterHeight(const TextRow& row)
{
    static const QRegularExpression tall(QStringLiteral("[\\p{Lu}\\dbdfhklt]"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    std::vector<double> heights;
    double tallest = 0;
    for (const Char* c : row) {
        tallest = std::max(tallest, c->top - c->bottom);
        if (tall.match(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c->unicode), 1)).hasMatch())
            heights.push_back(c->top - c->bottom);
    }
    if (heights.empty())
        return tallest;
    std::sort(heights.begin(), heights.end());
    return heights[heights.size() / 2];
}

QString rowText(const TextRow& row)
{
    TextRow sorted = row;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Char* a, const Char* b) { return a->left < b->left; });
    const double gap = 0.3 * letterHeight(row);
    QString text;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && sorted[i]->left - sorted[i - 1]->right > gap)
            text += u' ';
        if (!privateUse(sorted[i]->unicode))
            text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&sorted[i]->unicode), 1);
    }
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return text.replace(spaces, QStringLiteral(" ")).trimmed();
}

bool isTempo(const TextRow& row)
{
    const bool equals = std::any_of(row.begin(), row.end(), [](const Char* c) { return c->unicode == '='; });
    const bool digit = std::any_of(row.begin(), row.end(), [](const Char* c) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(&c->unicode), 1).front().isDigit();
    });
    return equals && digit;
}

std::vector<const TextRow*> Engraving::textHeader() const
{
    std::vector<const TextRow*> rows;
    for (const TextRow& row : headerRows)
        if (!row.empty() && !isTempo(row))
            rows.push_back(&row);
    return rows;
}

QString Engraving::title() const
{
    const TextRow* best = nullptr;
    for (const TextRow* row : textHeader())
        if (!best || letterHeight(*row) > letterHeight(*best))
            best = row;
    return best ? rowText(*best) : QString();
}

QString Engraving::subtitle() const
{
    const QString main = title();
    const double width = pages.front().width;
    std::vector<const TextRow*> rows;
    for (const TextRow* row : textHeader())
        if (rowText(*row) != main && std::abs((rowLeft(*row) + rowRight(*row)) / 2 - width / 2) < 0.12 * width)
            rows.push_back(row);
    return joined(rows, QStringLiteral(" · "));
}

QString Engraving::composer() const
{
    std::vector<const TextRow*> rows;
    for (const TextRow* row : textHeader())
        if (rowLeft(*row) > 0.55 * pages.front().width)
            rows.push_back(row);
    return joined(rows, QStringLiteral(" — "));
}

QString Engraving::lyricist() const
{
    std::vector<const TextRow*> rows;
    for (const TextRow* row : textHeader())
        if (rowRight(*row) < 0.45 * pages.front().width)
            rows.push_back(row);
    return joined(rows, QStringLiteral(" — "));
}

std::optional<double> Engraving::headerTempo() const
{
    static const QRegularExpression number(QStringLiteral("=\\s*(\\d{2,3})"));
    for (const TextRow& row : headerRows) {
        if (row.empty() || !isTempo(row))
            continue;
        const QRegularExpressionMatch match = number.match(rowText(row));
        if (!match.hasMatch())
            continue;
        const Char* first = row.front();
        bool half = false, eighth = false, dot = false;
        for (const Char& c : pages.front().chars) {
            if (!privateUse(c.unicode) || std::abs(c.originY - first->originY) >= 3 || c.right >= first->left + 1)
                continue;
            half = half || c.unicode == 0xE1D3 || c.unicode == 0xECA2 || c.unicode == 0xECA3;
            eighth = eighth || c.unicode == 0xE1D7 || c.unicode == 0xECA7 || c.unicode == 0xECA8;
            dot = dot || c.unicode == 0xE1E7 || c.unicode == 0xECB7;
        }
        const double factor = (eighth ? 0.5 : half ? 2.0 : 1.0) * (dot ? 1.5 : 1.0);
        return match.captured(1).toDouble() * factor;
    }
    return std::nullopt;
}

} // namespace sorel::detail
