// The registered-message variables and their static initialisers, in the order of the header.
#include "RegisteredMessages.h"

namespace {

// Registers the message and keeps its id; runs before main.
struct RegisterMsg {
    RegisterMsg(UINT& id, LPCWSTR name) { id = RegisterWindowMessage(name); }
};

}  // namespace

UINT WM_OZ_APP_EXECUTE = 0;
UINT WM_OZ_APP_EXIT = 0;
UINT WM_OZ_ACTIVE = 0;
UINT WM_OZ_M_LOAD_COMPLETE = 0;
UINT WM_OZ_M_CLOSE_START = 0;
UINT WM_OZ_M_CLOSE_COMPLETE = 0;
UINT WM_OZ_M_RUN_EXECUTE = 0;
UINT WM_OZ_M_RUN_HIDE = 0;
UINT WM_OZ_M_ON_MODE = 0;
UINT WM_OZ_MUTE = 0;
UINT WM_OZ_LCD_BRIGHT_UPDATE = 0;
UINT WM_OZ_SCREENSAVER_UPDATE = 0;
UINT WM_OZ_AUDIOUPDATE = 0;
UINT WM_OZ_M_VOLUME_SHOW = 0;
UINT WM_OZ_M_RUN_SHOW = 0;
UINT WM_OZ_M_RUN_STATE = 0;
UINT WM_OZ_M_CHANGEMODE = 0;
UINT WM_OZ_M_TPEG_COMMAND = 0;
UINT WM_OZ_KEYDOWN = 0;
UINT WM_OZ_OPTIONUPDATE = 0;
UINT WM_OZ_M_VIDEO_CHANGEMODE = 0;
UINT WM_OZ_M_VIDEO_OPER = 0;
UINT WM_OZ_M_RUN_TIME = 0;
UINT WM_OZ_PAUSE = 0;
UINT WM_OZ_DMBRUN = 0;
UINT WM_OZ_DMBSLS = 0;
UINT WM_OZ_DMBDLS = 0;
UINT WM_OZ_DMBLOW = 0;
UINT WM_OZ_DMBHIGH = 0;
UINT WM_OZ_DMBSNR = 0;
UINT WM_OZ_DMBSCAN = 0;
UINT WM_OZ_DMBRESTART = 0;
UINT WM_OZ_SETMAINACTIVE = 0;
UINT WM_OZ_TIMEUPDATE = 0;
UINT WM_OZ_M_STORAGEUPDATE = 0;
UINT WM_OZ_HOLDAUDIO = 0;
UINT WM_OZ_M_FIRMWARE_UPGREADE = 0;

namespace {
const RegisterMsg RegisterMsgAppExecute(WM_OZ_APP_EXECUTE, u"OZ:MSG:APP_EXECUTE");
const RegisterMsg RegisterMsgAppExit(WM_OZ_APP_EXIT, u"OZ:MSG:APP_EXIT");
const RegisterMsg RegisterMsgActive(WM_OZ_ACTIVE, u"OZ:MSG:ACTIVE");
const RegisterMsg RegisterMsgMLoadComplete(WM_OZ_M_LOAD_COMPLETE, u"OZ:MSG:M_LOAD_COMPLETE");
const RegisterMsg RegisterMsgMCloseStart(WM_OZ_M_CLOSE_START, u"OZ:MSG:M_CLOSE_START");
const RegisterMsg RegisterMsgMCloseComplete(WM_OZ_M_CLOSE_COMPLETE, u"OZ:MSG:M_CLOSE_COMPLETE");
const RegisterMsg RegisterMsgMRunExecute(WM_OZ_M_RUN_EXECUTE, u"OZ:MSG:M_RUN_EXECUTE");
const RegisterMsg RegisterMsgMRunHide(WM_OZ_M_RUN_HIDE, u"OZ:MSG:M_RUN_HIDE");
const RegisterMsg RegisterMsgMOnMode(WM_OZ_M_ON_MODE, u"OZ:MSG:M_ON_MODE");
const RegisterMsg RegisterMsgMute(WM_OZ_MUTE, u"OZ:MSG:MUTE");
const RegisterMsg RegisterMsgLcdBrightUpdate(WM_OZ_LCD_BRIGHT_UPDATE, u"OZ:MSG:LCD_BRIGHT_UPDATE");
const RegisterMsg RegisterMsgScreensaverUpdate(WM_OZ_SCREENSAVER_UPDATE, u"OZ:MSG:SCREENSAVER_UPDATE");
const RegisterMsg RegisterMsgAudioupdate(WM_OZ_AUDIOUPDATE, u"OZ:MSG:AUDIOUPDATE");
const RegisterMsg RegisterMsgMVolumeShow(WM_OZ_M_VOLUME_SHOW, u"OZ:MSG:M_VOLUME_SHOW");
const RegisterMsg RegisterMsgMRunShow(WM_OZ_M_RUN_SHOW, u"OZ:MSG:M_RUN_SHOW");
const RegisterMsg RegisterMsgMRunState(WM_OZ_M_RUN_STATE, u"OZ:MSG:M_RUN_STATE");
const RegisterMsg RegisterMsgMChangemode(WM_OZ_M_CHANGEMODE, u"OZ:MSG:M_CHANGEMODE");
const RegisterMsg RegisterMsgMTpegCommand(WM_OZ_M_TPEG_COMMAND, u"OZ:MSG:M_TPEG_COMMAND");
const RegisterMsg RegisterMsgKeydown(WM_OZ_KEYDOWN, u"OZ:MSG:KEYDOWN");
const RegisterMsg RegisterMsgOptionupdate(WM_OZ_OPTIONUPDATE, u"OZ:MSG:OPTIONUPDATE");
const RegisterMsg RegisterMsgMVideoChangemode(WM_OZ_M_VIDEO_CHANGEMODE, u"OZ:MSG:M_VIDEO_CHANGEMODE");
const RegisterMsg RegisterMsgMVideoOper(WM_OZ_M_VIDEO_OPER, u"OZ:MSG:M_VIDEO_OPER");
const RegisterMsg RegisterMsgMRunTime(WM_OZ_M_RUN_TIME, u"OZ:MSG:M_RUN_TIME");
const RegisterMsg RegisterMsgPause(WM_OZ_PAUSE, u"OZ:MSG:PAUSE");
const RegisterMsg RegisterMsgDmbrun(WM_OZ_DMBRUN, u"OZ:MSG:DMBRUN");
const RegisterMsg RegisterMsgDmbsls(WM_OZ_DMBSLS, u"OZ:MSG:DMBSLS");
const RegisterMsg RegisterMsgDmbdls(WM_OZ_DMBDLS, u"OZ:MSG:DMBDLS");
const RegisterMsg RegisterMsgDmblow(WM_OZ_DMBLOW, u"OZ:MSG:DMBLOW");
const RegisterMsg RegisterMsgDmbhigh(WM_OZ_DMBHIGH, u"OZ:MSG:DMBHIGH");
const RegisterMsg RegisterMsgDmbsnr(WM_OZ_DMBSNR, u"OZ:MSG:DMBSNR");
const RegisterMsg RegisterMsgDmbscan(WM_OZ_DMBSCAN, u"OZ:MSG:DMBSCAN");
const RegisterMsg RegisterMsgDmbrestart(WM_OZ_DMBRESTART, u"OZ:MSG:DMBRESTART");
const RegisterMsg RegisterMsgSetmainactive(WM_OZ_SETMAINACTIVE, u"OZ:MSG:SETMAINACTIVE");
const RegisterMsg RegisterMsgTimeupdate(WM_OZ_TIMEUPDATE, u"OZ:MSG:TIMEUPDATE");
const RegisterMsg RegisterMsgMStorageupdate(WM_OZ_M_STORAGEUPDATE, u"OZ:MSG:M_STORAGEUPDATE");
const RegisterMsg RegisterMsgHoldaudio(WM_OZ_HOLDAUDIO, u"OZ:MSG:HOLDAUDIO");
const RegisterMsg RegisterMsgMFirmwareUpgreade(WM_OZ_M_FIRMWARE_UPGREADE, u"OZ:MSG:M_FIRMWARE_UPGREADE");
}  // namespace
