#include "app/controllers/templates/font_picker_model.h"

#include <QFont>

namespace sorel::app {

FontPickerModel::FontPickerModel(QStringList families, QString current, QObject* parent)
    : QAbstractListModel(parent), all_(std::move(families)), shown_(all_), current_(std::move(current))
{
}

int FontPickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant FontPickerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shown_.size())
        return {};
    const QString& family = shown_.at(index.row());
    switch (role) {
    case FamilyRole: return family;
    case SelectedRole: return family == current_;
    case OwnGlyphsRole: return lookOf(family).ownGlyphs;
    case SampleRole: return lookOf(family).sample;
    default: return {};
    }
}

QHash<int, QByteArray> FontPickerModel::roleNames() const
{
    return {{FamilyRole, "family"}, {SelectedRole, "selected"}, {OwnGlyphsRole, "ownGlyphs"}, {SampleRole, "sample"}};
}

const FontPickerModel::Look& FontPickerModel::lookOf(const QString& family) const
{
    auto known = looks_.constFind(family);
    if (known == looks_.constEnd()) {
        // The font a row's text asks for: the application's font in the family, at the rows' size.
        QFont font;
        font.setFamily(family);
        font.setPixelSize(rowPixelSize());
        const QRawFont raw = QRawFont::fromFont(font);
        Look look;
        look.ownGlyphs = writesOwnName(family, raw);
        if (!look.ownGlyphs)
            look.sample = sampleOf(raw);
        known = looks_.insert(family, look);
    }
    return *known;
}

void FontPickerModel::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    const QString q = query.trimmed().toLower();
    QStringList shown;
    if (q.isEmpty())
        shown = all_;
    else
        for (const QString& family : all_)
            if (family.toLower().contains(q))
                shown.append(family);
    if (shown != shown_) {
        beginResetModel();
        shown_ = std::move(shown);
        endResetModel();
    }
    Q_EMIT queryChanged();
}

bool FontPickerModel::writesOwnName(const QString& family, const QRawFont& raw)
{
    // QFontMetrics::inFont answers through the fallback fonts too, so a symbol font would seem to have every
    // letter; the raw font is the family's own file alone.
    if (!raw.isValid())
        return false;
    for (const QChar c : family)
        if (!c.isSpace() && !raw.supportsCharacter(c))
            return false;
    return true;
}

QString FontPickerModel::sampleOf(const QRawFont& raw)
{
    if (!raw.isValid())
        return {};
    static const std::pair<char32_t, char32_t> ranges[] = {{U'A', U'Z'}, {U'a', U'z'}, {U'0', U'9'},
        {0x2190, 0x21FF}, {0x25A0, 0x25FF}, {0x2600, 0x27BF}, {0x2B00, 0x2BFF}, {0x1F300, 0x1F6FF}};
    QString sample;
    int count = 0;
    for (const auto& [first, last] : ranges)
        for (char32_t c = first; c <= last && count < 6; ++c)
            if (raw.supportsCharacter(uint(c))) {
                sample += QString::fromUcs4(&c, 1);
                ++count;
            }
    return sample;
}

} // namespace sorel::app
