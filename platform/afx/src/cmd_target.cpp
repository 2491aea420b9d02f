// Message-map lookup: the most derived map first, then each base map.
#include "oz/afx/wnd.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // CCmdTarget's own map has only the End terminator, and its null base getter ends every walk.
    static const AFX_MSGMAP_ENTRY entries[] = {{AfxEntryKind::End, 0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id, AfxEntryKind kind) const
{
    // Maps are searched from the most derived toward the base until a null getter. The first match
    // is returned, so a derived entry hides a base entry for the same message.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->kind != AfxEntryKind::End; ++e) {
            switch (kind) {
            case AfxEntryKind::Message:
                // A registered id is read now: it is known only at run time, and 0 (no unit)
                // never matches.
                if (e->kind == AfxEntryKind::Message && e->nMessage == message) return e;
                if (e->kind == AfxEntryKind::Registered && *e->pnRegistered != 0 && *e->pnRegistered == message)
                    return e;
                break;
            case AfxEntryKind::Command:
                // A command entry covers the inclusive range nID to nLastID. A single command has
                // both bounds equal, so id 5 against 5..5 matches.
                if (e->kind == AfxEntryKind::Command && e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
                break;
            case AfxEntryKind::Reflect:
                if (e->kind == AfxEntryKind::Reflect && e->nMessage == message && e->nCode == code) return e;
                break;
            default: break;
            }
        }
    }
    // Null when no map in the chain matched the requested kind.
    return nullptr;
}
