// "\Windows\TClaunch.exe", touch calibration: five targets, one after another; a tap on the
// target shown moves to the next, and after the last the calibration flag is cleared and the
// program ends with 0. "TClaunch.ini" beside it can make it fail at once (exit code 1, the flag
// left) or hang (targets shown, never ending by itself).
#include <iterator>
#include <string>

#include "IniFile.h"
#include "TClaunchTargets.h"
#include "ToolConfig.h"
#include "ToolWnd.h"

namespace {

constexpr char16_t kIniPath[] = u"\\Windows\\TClaunch.ini";
constexpr char16_t kTouchKey[] = u"\\HARDWARE\\DEVICEMAP\\TOUCH";

void ClearCalibrationFlag()
{
    HKEY key = nullptr;
    if (::RegCreateKeyEx(HKEY_LOCAL_MACHINE, kTouchKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const DWORD zero = 0;
    ::RegSetValueEx(key, u"CalFlag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    ::RegFlushKey(key);
    ::RegCloseKey(key);
}

class CCalibrationWnd : public CToolWnd {
public:
    explicit CCalibrationWnd(bool hang) : CToolWnd(kTClaunchWindow, u"+ 표시의 가운데를 누르십시오"), m_hang(hang) {}

protected:
    void OnTap(CPoint point) override
    {
        if (m_next >= std::size(kTClaunchTargets)) return;
        const POINT target = kTClaunchTargets[m_next];
        if (std::abs(point.x - target.x) > kTClaunchReach || std::abs(point.y - target.y) > kTClaunchReach) return;
        ++m_next;
        Invalidate();
        if (m_next < std::size(kTClaunchTargets) || m_hang) return;
        ClearCalibrationFlag();
        End(0);
    }
    void PaintMore(CDC& dc) override
    {
        if (m_next >= std::size(kTClaunchTargets)) return;
        const POINT target = kTClaunchTargets[m_next];
        dc.FillSolidRect(target.x - 15, target.y - 1, 31, 3, RGB(255, 0, 0));
        dc.FillSolidRect(target.x - 1, target.y - 15, 3, 31, RGB(255, 0, 0));
    }

private:
    bool m_hang;
    size_t m_next = 0;
};

class CTClaunchApp : public CToolApp {
protected:
    CToolWnd* MakeWindow() override
    {
        const tools::ToolConfig config = tools::ParseToolConfig(inifile::ReadFile(kIniPath), "TClaunch");
        if (config.result == tools::ToolResult::Fail) {
            m_nExitCode = 1;
            return nullptr;
        }
        return new CCalibrationWnd(config.result == tools::ToolResult::Hang);
    }
    LPCWSTR Name() const override { return kTClaunchWindow; }
};

CTClaunchApp theApp;

}  // namespace
