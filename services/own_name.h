#pragma once

#include <string>

namespace cab::MGlobal {

// The page's own name: the base name (no folder, no extension) of the file its library was
// loaded from; "Orm_Cabinet" for the delivered file. On failure it is reported under
// "HoleOCXNamen" and the result is empty.
std::string HoleOCXNamen();

}  // namespace cab::MGlobal
