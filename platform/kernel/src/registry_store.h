// The registry's tree in memory and its file format. Pure logic: no file is touched here.
//
// The file is UTF-8 text: a first line "OZREG 1", then each key as "[path]" followed by its
// values, one per line, as "name=type:hex bytes". Paths start with the root's name
// ("HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\TOUCH"). In paths and names, control characters and
// the characters % = [ ] are written as %XX. Every key is listed, also those without values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "oz/base/types.h"

namespace oz::kernel::registry {

struct Value {
    std::u16string name;  // empty: the key's default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct Key {
    std::u16string path;  // root name, then the components as created, joined by '\'
    std::vector<Value> values;
};

// Splits a key path at '\', dropping empty components (leading, trailing, doubled separators).
std::vector<std::u16string> SplitPath(std::u16string_view path);
// Equal without regard to the case of ASCII letters, as the device compares key and value names.
bool SameName(std::u16string_view a, std::u16string_view b);

class Tree {
public:
    // The key at this path, or null. Paths compare by SameName per component.
    Key* Find(std::u16string_view path);
    // The key at `parent` + '\' + each component, creating the missing ones (with the caller's
    // spelling); `created` tells whether the last was new. Returns the stored path.
    std::u16string Create(std::u16string_view parent, const std::vector<std::u16string>& components, bool& created);

    static Value* FindValue(Key& key, std::u16string_view name);

    // Reads the text of a registry file. Lines that cannot be read are skipped and counted in
    // `damagedLines` (the line number of the first in `firstDamagedLine`), so one bad line never
    // costs the rest.
    static Tree Parse(std::string_view text, unsigned& damagedLines, unsigned& firstDamagedLine);
    std::string Serialize() const;

private:
    std::vector<Key> m_keys;
};

}  // namespace oz::kernel::registry
