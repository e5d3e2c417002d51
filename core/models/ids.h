// Short identifiers the system gives to outputs, templates and their elements.
#pragma once

#include <QString>

#include <functional>

namespace sorel {

// The first 8 characters of a random UUID v4 (lower-case hexadecimal).
QString newOutputId();

// Replaces the generator behind newOutputId (tests use a counter); an empty function restores the random one.
void setOutputIdGenerator(std::function<QString()> generator);

} // namespace sorel
