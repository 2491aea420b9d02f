/*
 * Prefixes the text, adds CR LF and writes it as UTF-16 debug output.
 */
#include "RivorLog.h"

#include "oz/base/utf.h"
#include "ozafx.h"

namespace rivor {

void Log(const std::string& text) { ::OutputDebugString(oz::ToUtf16("[RIVOR]" + text + "\r\n").c_str()); }

}  // namespace rivor
