// The window requests: creation and destruction, placement and z-order, styles, parents,
// regions, and the queries. Any process may change any window but its title; the owner thread
// hears of it.
#include <algorithm>

#include "window_system.h"

namespace oz::unitd {

using namespace oz::unit;

namespace {

// Only the extent is clamped, at zero, and the position stays as given: SizeOf(5, 5, -10, 20)
// gives {5, 5, 0, 20}.
display::Rect SizeOf(int32_t x, int32_t y, int32_t cx, int32_t cy) { return {x, y, std::max(cx, 0), std::max(cy, 0)}; }

}  // namespace

// The checks run in order and the first one that fails decides the error. Create can still fail
// when every slot is taken. Only after that are the fields filled, the window linked, its surface
// fitted and its area damaged. Other windows hear of their changes through Report, and the creator
// gets this window's state and surface in the reply.
void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowCreate& m)
{
    WindowCreateReply reply;
    Peer& peer = m_peers[c.serial];
    const Window* parent = m.parent ? m_windows.Find(m.parent) : nullptr;
    const bool child = (m.style & kStyleChild) != 0;
    if (m.title.size() > kMaxTitle || m.className.size() > kMaxTitle) {
        reply.error = kErrorInvalidParameter;
    } else if (child && m.parent == 0) {
        reply.error = kErrorTopLevelChild;
    } else if (m.parent != 0 && !parent) {
        reply.error = kErrorInvalidWindowHandle;
    } else if (child && Depth(*parent) + 1 > kMaxDepth) {
        reply.error = kErrorInvalidParameter;
    } else if (WindowsOfProcess(c.pid) >= kMaxWindowsPerProcess) {
        reply.error = kErrorNotEnoughMemory;
    }
    Window* w = reply.error ? nullptr : m_windows.Create(c.serial);
    if (!w) {
        // A null Create with no error set yet means the slots ran out.
        if (!reply.error) reply.error = kErrorNotEnoughMemory;
        return Reply(c, h, reply);
    }
    w->pid = static_cast<uint32_t>(c.pid);
    w->tid = c.tid;
    w->className = m.className;
    w->title = m.title;
    w->classStyle = m.classStyle;
    w->style = m.style;
    w->exStyle = m.exStyle;
    w->id = m.id;
    w->rect = SizeOf(m.x, m.y, m.cx, m.cy);
    // The count rises only once the window exists; Forget lowers it again.
    ++peer.windows;
    if (child) {
        // Children join their siblings at the bottom: the first created stays first in the
        // z-order, as dialogs' controls expect.
        m_windows.Link(*w, m.parent, false);
    } else {
        // For a window without kStyleChild, the given parent becomes its owner rather than its
        // tree parent. A child given as owner is replaced by its top-level window, so an owner is
        // always top-level.
        w->owner = parent ? m_windows.TopLevelOf(parent->handle) : 0;
        m_windows.Link(*w, 0, true);
        // Linking the window at the top can leave windows it should stay below underneath it.
        // KeepOwnedAbove lifts them back, and each window it moves is reported as a z-order
        // change.
        for (const uint32_t moved : m_windows.KeepOwnedAbove()) Changed(moved, kChangedZOrder);
    }
    // The creating process pays. If it cannot, the window lives on without a surface.
    FitSurface(*w, w->pid);
    DamageWindow(*w);
    // Report runs before the reply. The new window is skipped there because the reply itself
    // carries its state.
    Report(c, w->handle);
    reply.state = StateOf(*w);
    Reply(c, h, reply, w->surface ? w->surface->Share() : UniqueFd());
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowDestroyed& m)
{
    const Window* w = m_windows.Find(m.hwnd);
    uint32_t error = 0;
    if (!w) {
        error = kErrorInvalidWindowHandle;
    } else if (w->connection != c.serial) {
        // Another thread's window is destroyed by asking its thread (kInternalDestroy).
        error = kErrorAccessDenied;
    } else {
        // Passing c.serial makes descendants of this connection go at once, while other threads'
        // windows below it are orphaned and asked to go.
        DestroyTree(m.hwnd, c.serial);
        // Target 0 skips nothing, so every change left behind is notified.
        Report(c, 0);
    }
    Reply(c, h, WindowDestroyedReply{error});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowInfo& m)
{
    WindowInfoReply reply;
    const Window* w = m_windows.Find(m.hwnd);
    if (!w) {
        reply.error = kErrorInvalidWindowHandle;
        return Reply(c, h, reply);
    }
    reply.pid = w->pid;
    reply.tid = w->tid;
    reply.className = w->className;
    reply.title = w->title;
    reply.classStyle = w->classStyle;
    reply.reallyVisible = m_windows.ReallyVisible(*w) ? 1 : 0;
    reply.state = StateOf(*w);
    Reply(c, h, reply);
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowSetText& m)
{
    Window* w = m_windows.Find(m.hwnd);
    uint32_t error = 0;
    if (!w) {
        error = kErrorInvalidWindowHandle;
    } else if (w->pid != static_cast<uint32_t>(c.pid)) {
        // A title is a name programs find each other by: only the window's own process gives
        // it, or another program could take the shell's name from it.
        error = kErrorAccessDenied;
    } else if (m.title.size() > kMaxTitle) {
        error = kErrorInvalidParameter;
    } else {
        // A changed title gets a fresh order from Retitle, which FindTopLevel uses to prefer the
        // window that took a title first.
        m_windows.Retitle(*w, m.title);
        Changed(w->handle, kChangedText);
        Report(c, w->handle);
    }
    Reply(c, h, WindowSetTextReply{error});
}

// Applies one z-order request to w and returns w's change bits. Windows that KeepOwnedAbove moves
// are damaged and reported here directly. The index and the window above are recorded first,
// because a request can leave one of them the same while the other changes.
uint32_t WindowSystem::Place(Window& w, uint32_t insertAfter)
{
    const auto& siblings = m_windows.Siblings(w);
    // The lambda searches the same sibling list again after the move, so before and after compare
    // positions within one list.
    const auto indexOf = [&] { return std::find(siblings.begin(), siblings.end(), w.handle) - siblings.begin(); };
    const auto before = indexOf();
    const uint32_t aboveBefore = m_windows.Above(w);
    const uint32_t exBefore = w.exStyle;
    const bool top = w.TopLevel();
    switch (insertAfter) {
    case kInsertTop: m_windows.ToTop(w); break;
    case kInsertBottom:
        // Only top-level windows carry the topmost bit. A child just goes to the bottom of its
        // siblings.
        if (top) w.exStyle &= ~kExStyleTopmost;  // the bottom is no place for a topmost window
        m_windows.ToBottom(w);
        break;
    case kInsertTopmost:
        if (top) w.exStyle |= kExStyleTopmost;
        m_windows.ToTop(w);
        break;
    case kInsertNoTopmost:
        // A window that is already normal keeps its place. Only a topmost one drops to the top of
        // the normal band.
        if (top && w.Topmost()) {
            w.exStyle &= ~kExStyleTopmost;
            m_windows.ToTop(w);
        }
        break;
    default: {
        const Window* after = m_windows.Find(insertAfter);
        // An unknown handle, w itself, or a window under another parent leaves the order
        // unchanged.
        if (after && after != &w && after->parent == w.parent) m_windows.PlaceBelow(w, *after);
        break;
    }
    }
    uint32_t bits = 0;
    if (top) {
        for (const uint32_t moved : m_windows.KeepOwnedAbove()) {
            // w's own bits travel in the return value instead. The other moved windows are damaged
            // because their stacking changed.
            if (moved == w.handle) continue;
            if (const Window* o = m_windows.Find(moved)) DamageWindow(*o);
            Changed(moved, kChangedZOrder);
        }
    }
    // Example: w keeps index 2, but a window that KeepOwnedAbove moved now sits directly above it.
    // The Above check still reports that case as a z-order change.
    if (indexOf() != before || m_windows.Above(w) != aboveBefore) bits |= kChangedZOrder;
    if (w.exStyle != exBefore) bits |= kChangedStyle;
    return bits;
}

// Position and size change only when their flag allows it and the value really differs. Negative
// sizes count as 0. A resize refits the surface at the payer's cost, and kChangedSurface is set
// when the surface was replaced or dropped. Zero bits are ignored later by Report.
void WindowSystem::Move(Window& w, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags, uint32_t payer)
{
    uint32_t bits = 0;
    if (!(flags & kSwpNoMove) && (w.rect.x != x || w.rect.y != y)) {
        w.rect.x = x;
        w.rect.y = y;
        bits |= kChangedMoved;
    }
    const display::Rect size = SizeOf(0, 0, cx, cy);
    if (!(flags & kSwpNoSize) && (w.rect.width != size.width || w.rect.height != size.height)) {
        w.rect.width = size.width;
        w.rect.height = size.height;
        bits |= kChangedSized;
        if (FitSurface(w, payer)) bits |= kChangedSurface;
    }
    Changed(w.handle, bits);
}

void WindowSystem::SetVisible(Window& w, bool visible)
{
    // An unchanged state raises no notification. Hiding also ends any double-click that was being
    // tracked inside the window.
    if (w.Visible() == visible) return;
    if (visible) {
        w.style |= kStyleVisible;
    } else {
        w.style &= ~kStyleVisible;
        EndDoubleClickWithin(w.handle);
    }
    Changed(w.handle, visible ? kChangedShown : kChangedHidden);
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowSetPos& m)
{
    WindowSetPosReply reply;
    Window* w = m_windows.Find(m.hwnd);
    if (!w) {
        reply.error = kErrorInvalidWindowHandle;
        return Reply(c, h, reply);
    }
    // The process that asks for a size pays for the surface it calls for, so that no program
    // enlarges another's windows at the owner's cost: a size another program cannot pay for is
    // refused and nothing changes. The owner's own size always holds; past its share the window
    // goes without a surface.
    const auto asker = static_cast<uint32_t>(c.pid);
    // The check applies only to resizes by another process. The owner's own resize is never
    // refused here; FitSurface may instead leave it without a surface.
    if (!(m.flags & kSwpNoSize) && asker != w->pid && !CanPay(*w, m.cx, m.cy, asker)) {
        reply.error = kErrorNotEnoughMemory;
        return Reply(c, h, reply);
    }
    // Damaging before and after every change recomposes both the area the window left and the area
    // it now covers.
    DamageWindow(*w);
    // The z-order is settled before the move and before any show or hide, so the later damage
    // covers the final stacking.
    if (!(m.flags & kSwpNoZOrder)) Changed(w->handle, Place(*w, m.insertAfter));
    Move(*w, m.x, m.y, m.cx, m.cy, m.flags, asker);
    if (m.flags & kSwpShowWindow) SetVisible(*w, true);
    if (m.flags & kSwpHideWindow) SetVisible(*w, false);
    DamageWindow(*w);
    const uint32_t handle = w->handle;
    // Report is about to empty m_changes, so the bits are read now. SurfaceFor then uses them to
    // hand the asker a new surface.
    const uint32_t bits = m_changes[handle];
    if (w->TopLevel() && w->Visible() && !(m.flags & kSwpNoActivate) && !(w->exStyle & kExStyleNoActivate)) {
        Activate(handle, kWaActive);
    } else if (!w->Visible() && m_foreground == handle) {
        ActivateAnother(handle);
    }
    Report(c, handle);
    // The reply state is read from a fresh lookup by handle after activation and Report.
    w = m_windows.Find(handle);
    reply.state = StateOf(*w);
    Reply(c, h, reply, SurfaceFor(c, *w, bits));
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowShow& m)
{
    WindowShowReply reply;
    Window* w = m_windows.Find(m.hwnd);
    if (!w) {
        reply.error = kErrorInvalidWindowHandle;
        return Reply(c, h, reply);
    }
    reply.wasVisible = w->Visible() ? 1 : 0;
    bool show = true;
    bool activate = false;
    switch (m.command) {
    case kSwHide:
    case kSwMinimize:
    case kSwShowMinimized:
    // Every minimizing command simply hides the window.
    case kSwShowMinNoActive:
        // The unit has no task bar to minimize to: a minimized window is out of sight.
        show = false;
        break;
    case kSwShowNormal:
    case kSwShow:
    case kSwShowMaximized:
    case kSwRestore: activate = true; break;
    case kSwShowNoActivate:
    case kSwShowNa: break;
    // An unknown command changes nothing and replies with the error.
    default: reply.error = kErrorInvalidParameter; return Reply(c, h, reply);
    }
    DamageWindow(*w);
    SetVisible(*w, show);
    DamageWindow(*w);
    const uint32_t handle = w->handle;
    // Only the commands set to activate above can activate, and only for a visible top-level
    // window without kExStyleNoActivate.
    if (show && activate && w->TopLevel() && !(w->exStyle & kExStyleNoActivate)) {
        Activate(handle, kWaActive);
    } else if (!show && m_foreground == handle) {
        ActivateAnother(handle);
    }
    Report(c, handle);
    reply.state = StateOf(*m_windows.Find(handle));
    Reply(c, h, reply);
}

// kChangedStyle is always returned. Example: old = Visible|Child and style = 0 give w.style =
// Child and bits = Style|Hidden, and hiding ends any double-click being tracked inside it.
uint32_t WindowSystem::ApplyStyle(Window& w, uint32_t style)
{
    const uint32_t old = w.style;
    // The tree does not follow WS_CHILD after creation: SetParent moves windows.
    w.style = (style & ~kStyleChild) | (old & kStyleChild);
    uint32_t bits = kChangedStyle;
    if ((old ^ w.style) & kStyleVisible) bits |= w.Visible() ? kChangedShown : kChangedHidden;
    if (bits & kChangedHidden) EndDoubleClickWithin(w.handle);
    if ((old ^ w.style) & kStyleDisabled) bits |= kChangedEnabled;
    return bits;
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowSetLong& m)
{
    WindowSetLongReply reply;
    Window* w = m_windows.Find(m.hwnd);
    if (!w) {
        reply.error = kErrorInvalidWindowHandle;
        return Reply(c, h, reply);
    }
    DamageWindow(*w);
    uint32_t bits = 0;
    switch (m.field) {
    case kFieldStyle:
        reply.oldValue = w->style;
        bits = ApplyStyle(*w, m.value);
        // A window that has just been disabled loses any capture inside it.
        if ((bits & kChangedEnabled) && !w->Enabled()) ReleaseCaptureWithin(w->handle);
        break;
    case kFieldExStyle:
        reply.oldValue = w->exStyle;
        // The band changes only through SetWindowPos, as on the device.
        w->exStyle = (m.value & ~kExStyleTopmost) | (w->exStyle & kExStyleTopmost);
        bits = kChangedStyle;
        break;
    case kFieldId:
        reply.oldValue = static_cast<uint32_t>(w->id);
        w->id = static_cast<int32_t>(m.value);
        bits = kChangedStyle;
        break;
    case kFieldOwner: {
        reply.oldValue = w->owner;
        // The value is resolved to its top-level window. It is refused if w is not top-level, if a
        // nonzero value resolves to nothing, or if the new owner's chain reaches w. Example: A
        // owns B, so setting A's owner to B walks B and then A, and the request is refused. Naming
        // w itself fails the same way.
        const uint32_t owner = m.value ? m_windows.TopLevelOf(m.value) : 0;
        if (!w->TopLevel() || (m.value && !owner) || (owner && OwnerChainHas(owner, w->handle))) {
            reply.error = kErrorInvalidParameter;
            break;
        }
        w->owner = owner;
        bits = kChangedStyle;
        // A new owner can leave w below it. KeepOwnedAbove lifts it back, and every window it
        // moves is damaged and reported.
        for (const uint32_t moved : m_windows.KeepOwnedAbove()) {
            if (const Window* o = m_windows.Find(moved)) DamageWindow(*o);
            Changed(moved, kChangedZOrder);
        }
        break;
    }
    // On any error bits stay 0: Changed gets nothing to report, but the reply still carries the
    // state.
    default: reply.error = kErrorInvalidParameter; break;
    }
    DamageWindow(*w);
    Changed(w->handle, bits);
    const uint32_t handle = w->handle;
    // A style change that hid the foreground window passes activation to another.
    if (!w->Visible() && m_foreground == handle) ActivateAnother(handle);
    Report(c, handle);
    reply.state = StateOf(*m_windows.Find(handle));
    Reply(c, h, reply);
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowEnable& m)
{
    WindowEnableReply reply;
    Window* w = m_windows.Find(m.hwnd);
    if (!w) {
        reply.error = kErrorInvalidWindowHandle;
        return Reply(c, h, reply);
    }
    reply.wasDisabled = w->Enabled() ? 0 : 1;
    const uint32_t style = m.enable ? (w->style & ~kStyleDisabled) : (w->style | kStyleDisabled);
    // Enabling an enabled window, or disabling a disabled one, changes nothing and notifies
    // nothing.
    if (style != w->style) {
        w->style = style;
        Changed(w->handle, kChangedEnabled);
        // A disabled window takes no keys, and no touches through a capture either.
        if (!m.enable && m_focus == w->handle) Focus(0);
        if (!m.enable) ReleaseCaptureWithin(w->handle);
    }
    Report(c, m.hwnd);
    Reply(c, h, reply);
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowSetParent& m)
{
    WindowSetParentReply reply;
    Window* w = m_windows.Find(m.hwnd);
    const Window* parent = m.parent ? m_windows.Find(m.parent) : nullptr;
    if (!w || (m.parent && !parent)) {
        reply.error = kErrorInvalidWindowHandle;
        return Reply(c, h, reply);
    }
    // The loop is an explicit stack search for how far w's subtree reaches below it. For w with a
    // child that has its own child, below = 2.
    size_t below = 0;  // how deep w's own subtree goes
    for (std::vector<std::pair<uint32_t, size_t>> stack = {{w->handle, 0}}; !stack.empty();) {
        const auto [at, depth] = stack.back();
        stack.pop_back();
        below = std::max(below, depth);
        if (const Window* x = m_windows.Find(at)) {
            for (const uint32_t ch : x->children) stack.push_back({ch, depth + 1});
        }
    }
    // Three cases are refused. Taking w itself or one of its descendants as parent would make a
    // cycle, and the depth of the new parent plus one plus below must stay within kMaxDepth.
    if (parent &&
        (parent == w || m_windows.IsAncestor(w->handle, parent->handle) || Depth(*parent) + 1 + below > kMaxDepth)) {
        reply.error = kErrorInvalidParameter;
        return Reply(c, h, reply);
    }
    reply.oldParent = w->parent;
    DamageWindow(*w);
    m_windows.Unlink(*w);
    // A window that becomes a child drops its owner. A move to the top level keeps it.
    if (parent) w->owner = 0;
    m_windows.Link(*w, m.parent, true);
    // Even a call with the same parent moves the window to the top of its siblings, so a z-order
    // change is always reported.
    uint32_t bits = reply.oldParent != m.parent ? kChangedParent | kChangedZOrder : kChangedZOrder;
    // Whoever moves it pays for the surfaces the move calls for.
    const auto asker = static_cast<uint32_t>(c.pid);
    // SurfaceExtent depends on whether the parent is of the same process, so w and its direct
    // children are refitted here.
    if (FitSurface(*w, asker)) bits |= kChangedSurface;
    // Children of other processes below it may now share its process, or no longer.
    for (const uint32_t ch : w->children) {
        if (Window* child = m_windows.Find(ch); child && FitSurface(*child, asker)) Changed(ch, kChangedSurface);
    }
    for (const uint32_t moved : m_windows.KeepOwnedAbove()) Changed(moved, kChangedZOrder);
    // When the foreground window becomes a child, the foreground passes to the top-level window
    // that now holds it.
    if (m_foreground == w->handle && !w->TopLevel()) m_foreground = m_windows.TopLevelOf(w->handle);
    DamageWindow(*w);
    Changed(w->handle, bits);
    Report(c, w->handle);
    reply.state = StateOf(*w);
    Reply(c, h, reply, SurfaceFor(c, *w, bits));
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowSetRegion& m)
{
    Window* w = m_windows.Find(m.hwnd);
    uint32_t error = 0;
    if (!w) {
        error = kErrorInvalidWindowHandle;
    } else if (m.rects.size() > kMaxRegionRects || m.hasRegion > 1) {
        error = kErrorInvalidParameter;
    } else if (const auto paid = m_regionRectsOf.find(static_cast<uint32_t>(c.pid));
               paid != m_regionRectsOf.end() &&
               paid->second - (w->regionPaidBy == paid->first ? w->region.size() : 0) + m.rects.size() >
                   kRegionRectsPerProcess) {
        // The process that asks pays: another program's regions cannot use up a window's owner's.
        error = kErrorNotEnoughMemory;
    } else {
        DamageWindow(*w);
        // The old payment is released while the old region is still in place, since PayRegion
        // counts region.size().
        PayRegion(*w, 0);
        w->hasRegion = m.hasRegion != 0;
        w->region.clear();
        for (const auto& r : m.rects) {
            const display::Rect rect{r.x, r.y, r.width, r.height};
            // Empty rects are dropped. Without hasRegion the region stays empty and costs nothing.
            if (w->hasRegion && !rect.Empty()) w->region.push_back(rect);
        }
        PayRegion(*w, static_cast<uint32_t>(c.pid));
        DamageWindow(*w);
        Changed(w->handle, kChangedRegion);
        Report(c, w->handle);
    }
    Reply(c, h, WindowSetRegionReply{error});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowFind& m)
{
    // The class name matches regardless of ASCII case, and the title must match exactly. An
    // omitted criterion matches every window.
    Reply(c, h, WindowFindReply{FindTopLevel(m.hasClass ? &m.className : nullptr, m.hasTitle ? &m.title : nullptr)});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowFindTitles& m)
{
    // Each title looks at every top-level window: a long list among many windows is looked up a
    // slice per round, each title as the windows are when its turn comes.
    struct Lookup {
        std::vector<WindowTitle> titles;
        WindowFindTitlesReply reply;
    };
    // The shared pointer keeps the titles and the partial reply alive across the rounds in which
    // the continuation runs again.
    auto lookup = std::make_shared<Lookup>(Lookup{m.titles, {}});
    lookup->reply.found.reserve(m.titles.size());
    Continue(c.serial, [this, lookup, connection = c.serial, request = h.id] {
        auto& found = lookup->reply.found;
        // Each title costs one plus the number of top-level windows: with 99 top-level windows,
        // each title counts 100 visits. At least one title is looked up per round, even when that
        // overshoots kSliceVisits.
        for (size_t visits = 0; found.size() < lookup->titles.size() && visits < kSliceVisits;) {
            const Window* w = m_windows.Find(FindTopLevel(nullptr, &lookup->titles[found.size()].title));
            found.push_back(w ? WindowFound{w->handle, static_cast<uint8_t>(m_windows.ReallyVisible(*w) ? 1 : 0)}
                              : WindowFound{});
            visits += m_windows.TopLevels().size() + 1;
        }
        // Returning false runs the continuation again in a later round. On completion the reply
        // goes out through m_out under the saved request id.
        if (found.size() < lookup->titles.size()) return false;
        m_out.Message(connection, lookup->reply, request);
        return true;
    });
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowAtPoint& m)
{
    bool disabled = false;
    // The disabled flag is ignored here: the point's window is answered all the same.
    Reply(c, h, WindowAtPointReply{m_windows.WindowAt(m.x, m.y, disabled)});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowRelation& m)
{
    WindowRelationReply reply;
    const auto& top = m_windows.TopLevels();
    // Handle 0 stands for the set of top-level windows. Child and first both give the top one, and
    // last gives the bottom one.
    if (m.hwnd == 0) {
        if (m.command == kRelationChild || m.command == kRelationFirst) {
            reply.hwnd = top.empty() ? 0 : top.front();
        } else if (m.command == kRelationLast) {
            reply.hwnd = top.empty() ? 0 : top.back();
        } else {
            reply.error = kErrorInvalidWindowHandle;
        }
        return Reply(c, h, reply);
    }
    const Window* w = m_windows.Find(m.hwnd);
    if (!w) {
        reply.error = kErrorInvalidWindowHandle;
        return Reply(c, h, reply);
    }
    const auto& list = m_windows.Siblings(*w);
    // If w is missing from its list, i equals list.size(), and next and previous then both give 0.
    const size_t i = static_cast<size_t>(std::find(list.begin(), list.end(), w->handle) - list.begin());
    switch (m.command) {
    case kRelationFirst: reply.hwnd = list.empty() ? 0 : list.front(); break;
    case kRelationLast: reply.hwnd = list.empty() ? 0 : list.back(); break;
    case kRelationNext: reply.hwnd = i + 1 < list.size() ? list[i + 1] : 0; break;
    case kRelationPrevious: reply.hwnd = i > 0 && i < list.size() ? list[i - 1] : 0; break;
    case kRelationOwner: reply.hwnd = w->owner; break;
    case kRelationChild: reply.hwnd = w->children.empty() ? 0 : w->children.front(); break;
    default: reply.error = kErrorInvalidParameter; break;
    }
    Reply(c, h, reply);
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowChildById& m)
{
    WindowChildByIdReply reply;
    if (const Window* parent = m_windows.Find(m.parent)) {
        // Children are searched in z-order, so the first match wins when ids repeat.
        for (const uint32_t ch : parent->children) {
            const Window* child = m_windows.Find(ch);
            if (child && child->id == m.id) {
                reply.hwnd = ch;
                break;
            }
        }
    }
    Reply(c, h, reply);
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const WindowChildren& m)
{
    // Far more than any window has; the bound keeps the reply inside one message.
    constexpr size_t kMaxListed = 16384;
    WindowChildrenReply reply;
    const Window* parent = m.parent ? m_windows.Find(m.parent) : nullptr;
    if (m.parent && !parent) {
        reply.error = kErrorInvalidWindowHandle;
    } else {
        const auto& list = parent ? parent->children : m_windows.TopLevels();
        // A longer list is cut to its first kMaxListed entries.
        reply.hwnds.assign(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), kMaxListed)));
    }
    Reply(c, h, reply);
}

}  // namespace oz::unitd
