// What the stand-in calls the programs it plays and the messages it logs.
#pragma once

#include <cstdio>
#include <string>

#include "oz/base/utf.h"
#include "ozuser.h"

namespace oz::standin {

inline constexpr WPARAM kBackKey = 128;  // the back key's code in "OZ:MSG:KEYDOWN"

// The window of the program laid as "<program>.exe": the DMB program's is "VOVI".
inline std::u16string WindowName(const std::u16string& program) { return program == u"OzDMB" ? u"VOVI" : program; }

// The application number of a window, 0 for a window that is no program of the stack.
inline int AppId(const std::u16string& window)
{
    static const char16_t* const kWindows[] = {u"OzMain", u"Rivor",  u"VOVI",   u"OzAudio", u"OzVideo", u"OzPhoto",
                                               u"OzSetup", u"OzVideoIn", u"OzFile", u"OzText", u"OzDraw",  u"OzCalc"};
    for (int id = 0; id < static_cast<int>(std::size(kWindows)); ++id)
        if (window == kWindows[id]) return id;
    return 0;
}

// "WM_CLOSE", "OZ:MSG:KEYDOWN", ... or the number in hexadecimal.
inline std::u16string MessageName(UINT message)
{
    static const std::pair<UINT, const char16_t*> kFixed[] = {
        {WM_CREATE, u"WM_CREATE"}, {WM_DESTROY, u"WM_DESTROY"}, {WM_CLOSE, u"WM_CLOSE"}, {WM_PAINT, u"WM_PAINT"},
        {WM_TIMER, u"WM_TIMER"},   {WM_KEYDOWN, u"WM_KEYDOWN"}, {WM_KEYUP, u"WM_KEYUP"}, {WM_LBUTTONDOWN, u"WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, u"WM_LBUTTONUP"}, {WM_COPYDATA, u"WM_COPYDATA"}, {WM_HOTKEY, u"WM_HOTKEY"}};
    for (const auto& [id, name] : kFixed)
        if (id == message) return name;
    static const char16_t* const kRegistered[] = {
        u"OZ:MSG:KEYDOWN",       u"OZ:MSG:AUDIOUPDATE",   u"OZ:MSG:M_CHANGEMODE",   u"OZ:MSG:OPTIONUPDATE",
        u"OZ:MSG:M_RUN_STATE",   u"OZ:MSG:M_RUN_SHOW",    u"OZ:MSG:M_VOLUME_SHOW",  u"OZ:MSG:ACTIVE",
        u"OZ:MSG:APP_EXECUTE",   u"OZ:MSG:APP_EXIT",      u"OZ:MSG:M_LOAD_COMPLETE", u"OZ:MSG:M_CLOSE_START",
        u"OZ:MSG:M_CLOSE_COMPLETE", u"OZ:MSG:M_VIDEO_CHANGEMODE", u"OZ:MSG:M_TPEG_COMMAND"};
    if (message >= 0xC000)
        for (const char16_t* name : kRegistered)
            if (RegisterWindowMessage(name) == message) return name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", message);
    return oz::ToUtf16(text);
}

}  // namespace oz::standin
