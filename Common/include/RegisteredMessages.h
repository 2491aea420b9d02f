// The ids of the system's registered messages ("OZ:MSG:<NAME>"), one variable per name. Each is
// filled by its own static initialiser before the application object starts, so message maps
// can bind them with ON_REGISTERED_MESSAGE. Senders register the name at the send instead.
#pragma once

#include "ozafx.h"

extern UINT WM_OZ_APP_EXECUTE;
extern UINT WM_OZ_APP_EXIT;
extern UINT WM_OZ_ACTIVE;
extern UINT WM_OZ_M_LOAD_COMPLETE;
extern UINT WM_OZ_M_CLOSE_START;
extern UINT WM_OZ_M_CLOSE_COMPLETE;
extern UINT WM_OZ_M_RUN_EXECUTE;
extern UINT WM_OZ_M_RUN_HIDE;
extern UINT WM_OZ_M_ON_MODE;
extern UINT WM_OZ_MUTE;
extern UINT WM_OZ_LCD_BRIGHT_UPDATE;
extern UINT WM_OZ_SCREENSAVER_UPDATE;
extern UINT WM_OZ_AUDIOUPDATE;
extern UINT WM_OZ_M_VOLUME_SHOW;
extern UINT WM_OZ_M_RUN_SHOW;
extern UINT WM_OZ_M_RUN_STATE;
extern UINT WM_OZ_M_CHANGEMODE;
extern UINT WM_OZ_M_TPEG_COMMAND;
extern UINT WM_OZ_KEYDOWN;
extern UINT WM_OZ_OPTIONUPDATE;
extern UINT WM_OZ_M_VIDEO_CHANGEMODE;
extern UINT WM_OZ_M_VIDEO_OPER;
extern UINT WM_OZ_M_RUN_TIME;
extern UINT WM_OZ_PAUSE;
extern UINT WM_OZ_DMBRUN;
extern UINT WM_OZ_DMBSLS;
extern UINT WM_OZ_DMBDLS;
extern UINT WM_OZ_DMBLOW;
extern UINT WM_OZ_DMBHIGH;
extern UINT WM_OZ_DMBSNR;
extern UINT WM_OZ_DMBSCAN;
extern UINT WM_OZ_DMBRESTART;
extern UINT WM_OZ_SETMAINACTIVE;
extern UINT WM_OZ_TIMEUPDATE;
extern UINT WM_OZ_M_STORAGEUPDATE;
extern UINT WM_OZ_HOLDAUDIO;
extern UINT WM_OZ_M_FIRMWARE_UPGREADE;
