// The checks of the account profile's fields and of a new password, shared by the profile form and the password
// step of the account panel. Each check gives no message for a valid value, otherwise a French message (a source
// text of the interface translation). Lengths count UTF-16 units of the trimmed or cleaned text, as the server does.
#pragma once

#include <QString>

#include <optional>

namespace sorel::ProfileRules {

// Blanks, points, hyphens and parentheses removed, a leading "00" as "+".
QString normalizePhone(const QString& text);
// A number in international form once normalized: "+", a first digit that is not 0, 7 to 15 digits in all.
std::optional<QString> phone(const QString& text);
std::optional<QString> email(const QString& text);
// Letters in words joined by one space, apostrophe, point or hyphen; 2 to 80 units after cleaning.
std::optional<QString> personName(const QString& text);
// A church, a locality: starts with a letter or a digit; 2 to `max` units after cleaning.
std::optional<QString> placeName(const QString& text, int max = 150);
std::optional<QString> address(const QString& text);
std::optional<QString> password(const QString& text);
// 0 to 4: one for 8 characters, one for 12, one for three kinds of characters, one more for all four.
int strength(const QString& text);

// Trimmed, every run of white space one space.
QString clean(const QString& text);

} // namespace sorel::ProfileRules
