#include "SkinControlKeeper.h"

#include <atomic>
#include <memory>

namespace velvix {
namespace {

std::atomic<int> g_liveControls = 0;

// The skin's hidden window after its skin is gone: no timers, no skin, only the controls.
class CSkinControlKeeper : public CWnd {
public:
    explicit CSkinControlKeeper(std::vector<CObject*> controls) : m_controls(std::move(controls)) {}
    ~CSkinControlKeeper() override { FreeSkinControls(m_controls); }

protected:
    void PostNcDestroy() override { delete this; }

private:
    std::vector<CObject*> m_controls;
};

}  // namespace

int LiveSkinControls() { return g_liveControls.load(); }

void CountSkinControl() { ++g_liveControls; }

void FreeSkinControls(const std::vector<CObject*>& controls)
{
    // A list's, slider's or custom control's window goes with its object.
    for (CObject* control : controls) {
        delete control;
        --g_liveControls;
    }
}

void KeepUntilDestroyed(HWND hidden, std::vector<CObject*> controls)
{
    auto keeper = std::make_unique<CSkinControlKeeper>(std::move(controls));
    // The window's end frees the keeper; a window that cannot be kept frees the controls now.
    if (keeper->Attach(hidden)) static_cast<void>(keeper.release());
}

}  // namespace velvix
