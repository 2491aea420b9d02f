// The device's wildcard patterns for finding files.
#pragma once

#include <string_view>

namespace oz::kernel::files {

bool HasWildcards(std::u16string_view pattern);

// '*' matches any run of characters, '?' exactly one, other characters match without regard to
// ASCII case. A pattern ending in ".*" also matches the name without that ending, so "*.*"
// matches names without a dot and "readme.*" matches "README".
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name);

}  // namespace oz::kernel::files
