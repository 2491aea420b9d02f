/*
 * Hands out registered-message ids from one name map. Each name is folded to upper case and looked
 * up; a new name takes the next id in order of first registration. Known lists the map back, in
 * name order, until a byte budget runs out.
 */
#include "atom_table.h"

#include "oz/unit/window_protocol.h"

namespace oz::unitd {

uint32_t AtomTable::Register(std::string_view name)
{
    if (name.empty() || name.size() > kMaxName) return 0;
    std::string key(name);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (const auto it = m_ids.find(key); it != m_ids.end()) return it->second;
    // Ids are never removed, so the map's size is the count already handed out: the third new name
    // gets kFirstRegisteredMessage + 2.
    const uint32_t id = unit::kFirstRegisteredMessage + static_cast<uint32_t>(m_ids.size());
    if (id > unit::kLastRegisteredMessage) return 0;
    m_ids.emplace(std::move(key), id);
    return id;
}

std::vector<unit::RegisteredName> AtomTable::Known(size_t budget) const
{
    std::vector<unit::RegisteredName> known;
    size_t used = 0;
    for (const auto& [name, id] : m_ids) {
        // A name's length and its id travel beside it.
        used += name.size() + 8;
        // The entry that crosses the budget is left out, and so is every entry after it.
        if (used > budget) break;
        known.push_back({name, id});
    }
    return known;
}

}  // namespace oz::unitd
