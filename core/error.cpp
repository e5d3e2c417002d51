/*
 * Defines the members of the base error, which keeps its text both as a QString and as UTF-8.
 */
#include "core/error.h"

namespace sorel {

// utf8_ reads message_, not the moved-from parameter, so message_ must stay declared first.
SorelError::SorelError(QString message)
    : message_(std::move(message))
    , utf8_(message_.toStdString())
{
}
SorelError::SorelError(const SorelError&) = default;
SorelError::SorelError(SorelError&&) noexcept = default;
SorelError& SorelError::operator=(const SorelError&) = default;
SorelError& SorelError::operator=(SorelError&&) noexcept = default;
SorelError::~SorelError() = default;

const char* SorelError::what() const noexcept { return utf8_.c_str(); }
void SorelError::raise() const { throw *this; }
QException* SorelError::clone() const { return new SorelError(*this); }

} // namespace sorel
