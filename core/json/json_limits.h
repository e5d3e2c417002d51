// The bounds every reader of outside JSON applies, whichever parser it uses.
#pragma once

namespace sorel::json {

// The deepest nesting of arrays and objects a document may have, far above every format of ours: copying,
// comparing and writing a value recurse once per level, so a document nested thousands deep would overflow the
// stack. A deeper document is refused like a syntax error.
inline constexpr int maxNestingDepth = 64;

} // namespace sorel::json
