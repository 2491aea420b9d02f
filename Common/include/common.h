// The common application library: the services every program of the unit shares.
// This is the only header a program includes for them.
#pragma once

#include <cstddef>

#include "AppVocabulary.h"
#include "DibSection.h"
#include "FileFinder.h"
#include "ImageLoader.h"
#include "MsgPopupWnd.h"
#include "OzWinApp.h"
#include "TaskBar.h"
#include "ozbase.h"

// ---- Settings store ---------------------------------------------------------------------------
// A request to the settings store of "TBT0:" (read and write), zero-filled before use.
struct SettingRecord {
    WCHAR section[64];  // at most 63 characters: the zero fill terminates it
    WCHAR name[64];     // at most 63 characters
    DWORD type;         // 4: a 32-bit value; any other: a string
    BYTE value[512];    // write only: the 32-bit value, or the string without its terminator
};
static_assert(sizeof(SettingRecord) == 772);
static_assert(offsetof(SettingRecord, section) == 0);
static_assert(offsetof(SettingRecord, name) == 128);
static_assert(offsetof(SettingRecord, type) == 256);
static_assert(offsetof(SettingRecord, value) == 260);

// The settings store's answer to a read.
struct SettingReply {
    BYTE value[512];  // the 32-bit value in the first 4 bytes, or zero-terminated text
    DWORD found;      // non-zero when the section holds the value
};
static_assert(sizeof(SettingReply) == 516);
static_assert(offsetof(SettingReply, value) == 0);
static_assert(offsetof(SettingReply, found) == 512);

class CCommon {
public:
    // Reads one value into `buffer` (a DWORD for type 4, else a UTF-16 buffer of at least 256
    // characters). Returns the found flag; the buffer is written only when the value was found.
    static BOOL ReadSetting(LPCTSTR section, LPCTSTR name, int type, void* buffer);
    // Stores one value (a DWORD for type 4, else a zero-terminated string). Returns the
    // driver's answer, 0 when nothing was stored.
    static DWORD WriteSetting(LPCTSTR section, LPCTSTR name, int type, const void* value);
    // The same for a value of OzSettings.def.
    static BOOL ReadSetting(const OzSetting& setting, int type, void* buffer)
    {
        return ReadSetting(setting.section, setting.name, type, buffer);
    }
    static DWORD WriteSetting(const OzSetting& setting, int type, const void* value)
    {
        return WriteSetting(setting.section, setting.name, type, value);
    }

    // ---- Board, audio and input ----
    // Lines of "TBT0:". GetGPIO reads 0 when the request fails, except the card-detect line 45,
    // which then reads 1 ("no card"): 0 there would report an inserted card.
    static DWORD GetGPIO(DWORD line);
    static BOOL SetGPIO(DWORD line, DWORD on);
    static void SetAudioLines(BOOL on);
    static BOOL FMTransmitterOn(DWORD frequency, DWORD level);
    static BOOL FMTransmitterOff();
    static BOOL SetFMTransmitterLevel(DWORD level);
    static BOOL SelectVideoSource(int source);
    static BOOL SetBacklight(DWORD value);
    static void SetOutputEnable(int on);
    static void SetOutputEnable2(DWORD value);
    static DWORD ReadBoardValue();
    static void WriteBoardValue(DWORD value);
    // The codec "I2S1:".
    static BOOL SetI2SMode(DWORD mode);
    static BOOL SetMute(DWORD mute);
    static BOOL SetCodecReg4(DWORD value);
    static BOOL SetCodecReg5(DWORD value);
    static BOOL SetVolume(DWORD value);
    static BOOL SetCodecReg9(DWORD value);
    static BOOL SetCodecReg9Flag(DWORD flag);
    static BOOL SetEqualizer(DWORD first, DWORD second);
    static BOOL CodecCommand();
    // "RMC0:" and "VIP0:".
    static void SetRemoteEnable(DWORD value);
    static BOOL GetVIPStatus();
    // The audio output path: "RMC0:" and both output enables together.
    static void SetAudioOutput(int on);
    static void SetAudioOutputLatched(int on);
    static BOOL IsExternalPower();
    static void PlayClickSound();
    static BOOL ShowSip(BOOL show);
    static void SetKeyRepeatTime(WORD delay, WORD interval);
    static void Trace(LPCTSTR format, ...);
    static void DebugPrint(int level, LPCTSTR format, ...);

    // The shared value tables, indexed safely: a stored level or volume out of range takes the
    // nearest end of its table.
    static DWORD BacklightValue(int level);
    static DWORD VolumeValue(int volume);

    // ---- Display layers ----
    static BOOL SetDisplayDeviceEnable(DWORD layer, DWORD on, DWORD mlc);
    static BOOL SetDualDisplay(BOOL on);
    static BOOL SetCursorLayerTrans();
    // Places the overlay window at the corners; the fifth argument is the shell's and is not used.
    static BOOL SetLayerWindow(int left, int top, int right, int bottom, int unused = 1);
    // The overlay buffer's address into *address; left as it is when the display cannot tell.
    static void GetLayerBuffer(void** address);
    static BOOL SetDisplayEscape14(DWORD first, DWORD second);
    static LONG SetVideoThreadPriority(BOOL restore);

    // ---- Programs ----
    // Starts a program file with its parameter string (given to it as one argument), without
    // the system's error messages: the one way the unit's programs start each other. With
    // `process`, *process takes the started program's handle, for the caller to close, or null.
    // FALSE when it did not start, with the reason in GetLastError.
    static BOOL StartProgram(LPCWSTR file, LPCWSTR parameters, HANDLE* process = nullptr);

    CCommon() = delete;
};

// The shared value tables.
inline constexpr DWORD COMMON_BACKLIGHT_TABLE[5] = {20, 30, 50, 80, 255};
inline constexpr DWORD COMMON_VOLUME_TABLE[12] = {0x1F00, 0x1C00, 0x1900, 0x1500, 0x1100, 0x0E00,
                                                  0x0A00, 0x0800, 0x0600, 0x0400, 0x0200, 0x0000};
inline constexpr DWORD CODEC_REG9_FM_OFF = 0x8000;
inline constexpr DWORD CODEC_REG9_FM_ON = 0x0800;
inline constexpr DWORD CODEC_REG5_NORMAL = 7680;
inline constexpr DWORD CODEC_REG5_SILENT = 0x8000;
