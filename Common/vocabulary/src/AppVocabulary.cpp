// The application tables.
#include "AppVocabulary.h"

const char16_t* const AppWindowNames[APP_COUNT] = {
    u"OzMain",    u"Rivor",  u"VOVI",   u"OzAudio", u"OzVideo", u"OzPhoto", u"OzSetup",
    u"OzVideoIn", u"OzFile", u"OzText", u"OzDraw",  u"OzCalc",  u"OzRun",
};

std::u16string_view AppWindowName(AppId id)
{
    return IsKnownAppId(id) ? std::u16string_view(AppWindowNames[id]) : std::u16string_view();
}

std::u16string_view AppFrontWindowName(AppId id)
{
    return id == APP_VIDEO ? std::u16string_view(kVideoWindowName) : AppWindowName(id);
}

std::u16string AppExePath(AppId id)
{
    if (!IsKnownAppId(id)) return {};
    if (id == APP_NAVI) return u"\\SDMMC Card\\Rivor\\Rivor.exe";
    // The DMB program's window is "VOVI", its file is not.
    if (id == APP_DMB) return u"\\NAND Flash\\OzDMB.exe";
    return u"\\NAND Flash\\" + std::u16string(AppWindowNames[id]) + u".exe";
}

AppId GetAppIdByWindowName(std::u16string_view name)
{
    // OzRun (12) is not a program of the stack: its name maps to 0 like any stranger's.
    for (AppId id = APP_MAIN; id <= APP_CALC; ++id) {
        if (name == AppWindowNames[id]) return id;
    }
    return APP_MAIN;
}
