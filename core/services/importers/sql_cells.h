// Result cells of the SQLite modules that users import (song and Bible databases of other programs), read the way
// those programs wrote them: whatever the column's declared type, a cell gives a text and a number.
#pragma once

#include "core/services/database/sqlite_connection.h"

#include <QString>

namespace sorel {

// Text as it is, numbers written out, a blob as UTF-8; NULL gives the empty text.
QString sqlCellText(const SqlValue& value);
// Integers as they are, reals truncated, a text parsed as a whole integer after trimming; anything else, and every
// value outside the range of int, gives 0.
int sqlCellInt(const SqlValue& value);

} // namespace sorel
