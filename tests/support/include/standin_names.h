// What the stand-in calls the programs it plays and the messages it logs.
#pragma once

#include <cstdio>
#include <iterator>
#include <string>

#include "AppVocabulary.h"
#include "oz/base/utf.h"
#include "ozuser.h"

namespace oz::test {

// The window of the program laid as "<program>.exe": the one whose program file that is ("VOVI"
// for "OzDMB"), else the program's own name ("OzRun", "progress").
inline std::u16string WindowName(const std::u16string& program)
{
    const std::u16string file = u"\\NAND Flash\\" + program + u".exe";
    for (AppId id = APP_DMB; id < APP_COUNT; ++id)
        if (AppExePath(id) == file) return std::u16string(AppWindowName(id));
    return program;
}

// The programs that speak the life protocol with the shell; the navigation program has its own.
inline bool SpeaksLifeProtocol(AppId id) { return IsStackAppId(id) && id != APP_NAVI; }

// "WM_CLOSE", "OZ:MSG:KEYDOWN", ... or the number in hexadecimal.
inline std::u16string MessageName(UINT message)
{
    static const std::pair<UINT, const char16_t*> kFixed[] = {
        {WM_CREATE, u"WM_CREATE"},       {WM_DESTROY, u"WM_DESTROY"},
        {WM_CLOSE, u"WM_CLOSE"},         {WM_PAINT, u"WM_PAINT"},
        {WM_TIMER, u"WM_TIMER"},         {WM_KEYDOWN, u"WM_KEYDOWN"},
        {WM_KEYUP, u"WM_KEYUP"},         {WM_LBUTTONDOWN, u"WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, u"WM_LBUTTONUP"}, {WM_COPYDATA, u"WM_COPYDATA"},
        {WM_HOTKEY, u"WM_HOTKEY"}};
    for (const auto& [id, name] : kFixed)
        if (id == message) return name;
    // What the shell and the other programs send to a program of the stack.
    static const char16_t* const kRegistered[] = {OZMSG_KEYDOWN,       OZMSG_AUDIOUPDATE,        OZMSG_M_CHANGEMODE,
                                                  OZMSG_OPTIONUPDATE,  OZMSG_M_RUN_STATE,        OZMSG_M_RUN_SHOW,
                                                  OZMSG_M_VOLUME_SHOW, OZMSG_M_VIDEO_CHANGEMODE, OZMSG_ACTIVE,
                                                  OZMSG_APP_EXECUTE,   OZMSG_APP_EXIT,           OZMSG_M_LOAD_COMPLETE,
                                                  OZMSG_M_CLOSE_START, OZMSG_M_CLOSE_COMPLETE,   OZMSG_M_TPEG_COMMAND};
    if (message >= 0xC000)
        for (const char16_t* name : kRegistered)
            if (RegisterWindowMessage(name) == message) return name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", message);
    return oz::ToUtf16(text);
}

}  // namespace oz::test
