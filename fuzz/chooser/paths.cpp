// The chooser's path rules over any text: the bytes are UTF-16 code units, and the last byte
// decides which searches find an entry. The rules must hold for every input, not only for the
// paths a folder walk makes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ChooserRules.h"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string path;
    for (size_t i = 0; i + 1 < size; i += 2) path.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const uint8_t found = size ? data[size - 1] : 0;

    const auto parents = chooser::SplitParentPaths(path);
    Check(!parents.empty() && parents.front() == u"\\");
    for (size_t i = 1; i < parents.size(); ++i) {
        Check(!parents[i].empty() && parents[i].back() == u'\\');
        Check(parents[i].starts_with(parents[i - 1] == u"\\" && i == 1 ? u"" : parents[i - 1]));
        Check(parents[i].size() == path.size() + 1 || parents[i].size() <= path.size());
    }

    // A search finds an entry when the pattern's length picks a set bit of the last byte.
    const auto hasEntry = [found](std::u16string_view pattern) { return (found >> (pattern.size() % 8)) & 1; };
    const std::u16string nearest = chooser::NearestExistingFolder(path, u"", hasEntry);
    Check(!nearest.empty());
    bool known = nearest == path || nearest == u"\\";
    for (const auto& parent : parents) known = known || nearest == parent.substr(0, parent.size() - 1);
    Check(known);

    const std::u16string parent = chooser::ParentFolder(path);
    Check(parent.size() <= path.size() && path.starts_with(parent));
    return 0;
}
