#include "jpeg_trap.h"

#include <jerror.h>

namespace oz::gdi {
namespace {

void OnError(j_common_ptr cinfo)
{
    auto* trap = reinterpret_cast<JpegTrap*>(cinfo->err);
    std::longjmp(trap->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegTrap*>(cinfo->err)->truncated = true;
}

void Silent(j_common_ptr) {}

}  // namespace

void ArmJpegTrap(jpeg_decompress_struct& cinfo, JpegTrap& trap)
{
    cinfo.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = OnError;
    trap.manager.emit_message = OnMessage;
    trap.manager.output_message = Silent;
    trap.truncated = false;
}

}  // namespace oz::gdi
