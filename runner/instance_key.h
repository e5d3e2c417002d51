// The key of the data folder that one running instance serves: 16 lower-case hexadecimal digits.
#pragma once

#include <QString>

#include <cstdint>

namespace sorel::runner {

// FNV-1a over UTF-16 code units, with the FNV 64-bit prime and our own starting value.
std::uint64_t instanceHash(const QString& sourceText);
// The source text of the key: "data|" + LASOREL_DATA when it is set, else "appdata|" + the user's
// application-data folder (XDG_DATA_HOME, else ~/.local/share), else "default". Paths are case-sensitive
// here, so the text keeps its letter case.
QString instanceSourceText();
QString computeInstanceKey();
// Computed once per process.
QString instanceKey();

} // namespace sorel::runner
