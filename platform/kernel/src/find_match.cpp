/*
 * Matches find patterns against entry names. Glob walks the pattern and the name together without
 * recursion: after a mismatch it goes back to the last '*', lets that star take one more character
 * of the name, and tries again. MatchesPattern adds one rule: a trailing ".*" may also be dropped.
 */
#include "find_match.h"

#include "files_path.h"

namespace oz::kernel::files {

namespace {

bool Glob(std::u16string_view pattern, std::u16string_view name)
{
    size_t p = 0, n = 0;
    size_t starAt = std::u16string_view::npos;  // the last '*' seen, to retry from
    size_t resumeAt = 0;                        // where the name resumes after it
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::u16string_view::npos) {
            // For pattern "a*c" and name "abxc", the mismatches at 'b' and 'x' each send p back
            // past the star and move n on, so the star takes "bx" before 'c' matches.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

}  // namespace

bool HasWildcards(std::u16string_view pattern) { return pattern.find_first_of(u"*?") != std::u16string_view::npos; }

bool MatchesPattern(std::u16string_view pattern, std::u16string_view name)
{
    if (Glob(pattern, name)) return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" &&
           Glob(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace oz::kernel::files
