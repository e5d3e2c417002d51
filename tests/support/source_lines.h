// Source-line fixtures: the positioned lines that document readers hand to the sol-fa importer, written as JSON so
// that reader tests and importer tests share one form.
//
//   {"lines": [
//     "d :r :m | f :s :l |",                           plain text at y = its index, as a text file gives it
//     {"text": "d  r", "x": 72, "advance": 6,          one glyph per UTF-16 unit, `advance` wide from `x`
//      "y": 120, "height": 10, "style": {...},         the style of every glyph ({"family", "size", "bold", "italic"})
//      "bars": [70], "thickBars": [], "doubleBars": [], "halfBars": [], "underlines": [[72, 90]],
//      "braced": false, "positional": true, "ink": 0.3, "stroke": 0.8},
//     {"glyphs": [["d", 72, 78], ["r", 84, 90, {...}]], "y": 140, "height": 10}
//   ]}
//
// An object's y defaults to its index and its height to 1; a line without "x" is laid out as plain text.
#pragma once

#include "core/json/json.h"
#include "core/models/solfa/solfa_source.h"

#include <QFile>
#include <QString>

#include <stdexcept>

namespace sorel::test {

inline SolfaFontStyle fontStyleFromJson(const Json& value)
{
    return {json::text(value.value("family", std::string())), value.value("size", 0.0), value.value("bold", false),
        value.value("italic", false)};
}

// A line of glyphs `advance` wide each from `x`, all with `style`.
inline SourceLine glyphLine(const QString& text, double x, double advance, double y, double height,
    SourceLineGeometry geometry = {}, std::optional<SolfaFontStyle> style = std::nullopt)
{
    QList<SolfaGlyph> glyphs;
    for (qsizetype i = 0; i < text.size(); ++i)
        glyphs.append({QString(text.at(i)), x + double(i) * advance, x + double(i + 1) * advance, style});
    return SourceLine(std::move(glyphs), y, height, std::move(geometry));
}

inline QList<double> positionsFromJson(const Json& value, const char* key)
{
    QList<double> positions;
    for (const Json& x : value.value(key, Json::array()))
        positions.append(x.get<double>());
    return positions;
}

inline SourceLine sourceLineFromJson(const Json& value, double index)
{
    if (value.is_string())
        return SourceLine::fromText(json::text(value.get<std::string>()), index);
    SourceLineGeometry geometry;
    geometry.positional = value.value("positional", true);
    geometry.bars = positionsFromJson(value, "bars");
    geometry.thickBars = positionsFromJson(value, "thickBars");
    geometry.doubleBars = positionsFromJson(value, "doubleBars");
    geometry.halfBars = positionsFromJson(value, "halfBars");
    for (const Json& rule : value.value("underlines", Json::array()))
        geometry.underlines.append({rule.at(0).get<double>(), rule.at(1).get<double>()});
    geometry.braced = value.value("braced", false);
    if (value.contains("ink"))
        geometry.ink = value.at("ink").get<double>();
    if (value.contains("stroke"))
        geometry.stroke = value.at("stroke").get<double>();
    const double y = value.value("y", index);
    const double height = value.value("height", 1.0);
    std::optional<SolfaFontStyle> style;
    if (value.contains("style"))
        style = fontStyleFromJson(value.at("style"));
    if (value.contains("glyphs")) {
        QList<SolfaGlyph> glyphs;
        for (const Json& glyph : value.at("glyphs")) {
            glyphs.append({json::text(glyph.at(0).get<std::string>()), glyph.at(1).get<double>(),
                glyph.at(2).get<double>(), glyph.size() > 3 ? std::optional(fontStyleFromJson(glyph.at(3))) : style});
        }
        return SourceLine(std::move(glyphs), y, height, std::move(geometry));
    }
    const QString text = json::text(value.value("text", std::string()));
    if (!value.contains("x")) {
        const SourceLine plain = SourceLine::fromText(text, y, geometry.positional);
        return SourceLine(plain.glyphs(), y, height, std::move(geometry));
    }
    return glyphLine(text, value.at("x").get<double>(), value.value("advance", 1.0), y, height, std::move(geometry),
        style);
}

inline QList<SourceLine> sourceLinesFromJson(const Json& document)
{
    QList<SourceLine> lines;
    const Json& list = document.at("lines");
    for (std::size_t i = 0; i < list.size(); ++i)
        lines.append(sourceLineFromJson(list.at(i), double(i)));
    return lines;
}

inline QList<SourceLine> readSourceLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("fixture illisible : " + path.toStdString());
    return sourceLinesFromJson(json::parse(file.readAll()));
}

} // namespace sorel::test
