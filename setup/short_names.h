// The short (eight-plus-three) form of a Windows path, as $SOURCEDIR8$ and $DEFAULTDIR8$ hold it.
#pragma once

#include <string>
#include <string_view>


namespace setup {

// A component that already fits eight-plus-three is upper-cased; a longer one becomes its first
// six letters and digits, "~1" and the first three of its extension. The file system of the root
// keeps no short names, so the first such name is the one a fresh FAT disk would give.
std::string ShortComponent(std::string_view name);
std::string ShortPath(std::string_view path);

}  // namespace setup
