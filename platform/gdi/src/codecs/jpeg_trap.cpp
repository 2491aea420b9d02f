#include "jpeg_trap.h"

#include <jerror.h>

#include "oz/gdi/jpeg_decoder.h"

namespace oz::gdi {
namespace {

void OnError(j_common_ptr cinfo)
{
    auto* trap = reinterpret_cast<JpegTrap*>(cinfo->err);
    std::longjmp(trap->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0) return;
    auto* trap = reinterpret_cast<JpegTrap*>(cinfo->err);
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) trap->truncated = true;
    // libjpeg reads such a scan anyway, a pass over the whole picture for nothing, as often as
    // the file repeats it.
    if (cinfo->err->msg_code == JWRN_BOGUS_PROGRESSION) std::longjmp(trap->jump, 1);
}

// Called before each step of reading the scans: once a scan beyond the limit has begun, the
// decode fails before any of it is read.
void OnProgress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kJpegMostScans)
        std::longjmp(reinterpret_cast<JpegTrap*>(cinfo->err)->jump, 1);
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
    trap.progress = jpeg_progress_mgr{};
    trap.progress.progress_monitor = OnProgress;
}

void CreateJpegDecompress(jpeg_decompress_struct& cinfo, JpegTrap& trap, const unsigned char* file, std::size_t size)
{
    jpeg_create_decompress(&cinfo);
    // Creation clears everything but the error manager.
    cinfo.progress = &trap.progress;
    cinfo.mem->max_memory_to_use = kJpegWorkingMemory;
    jpeg_mem_src(&cinfo, file, static_cast<unsigned long>(size));
}

}  // namespace oz::gdi
