// The dialog template the dialog tests open: a popup with one centred edit.
#pragma once

#include "ozafx.h"

namespace oz::test {

inline constexpr UINT kTemplate = 500;
inline constexpr UINT kEditId = 1005;

namespace {

// clang-format off
const AfxDialogTemplates g_templates{
    {kTemplate, WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 300, u"TestDialog", nullptr, 0,
     {{u"EDIT", u"", kEditId, WS_VISIBLE | WS_BORDER | ES_CENTER, 0, 10, 10, 100, 30}}},
};
// clang-format on

}  // namespace
}  // namespace oz::test
