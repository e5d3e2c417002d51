// What the editor's numeric fields accept: a plain decimal number typed or pasted by hand, so that a field never
// stores a value the user did not mean (an exponent, "nan", "inf", digits of another script, a second mark).
#pragma once

#include <QString>

#include <optional>

namespace sorel {

// The ASCII digits with at most one decimal mark (a comma reads as a full stop) and one leading minus, blanks
// around ignored; a finite number, or none for anything else (an empty text, a lone "-", "1.2.3", "1e5").
std::optional<double> parseNumField(const QString& text);
// The text a field shows for a value: whole numbers as they are (12), others with exactly one decimal (12.5).
QString numFieldText(double value);

} // namespace sorel
