// libjpeg's fatal errors return to the caller through a longjmp instead of ending the process.
// The function that sets the trap keeps no object with a destructor alive past setjmp.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace oz::gdi {

struct JpegTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    // The data ended before the picture did: libjpeg only warns and fills in grey; we fail.
    bool truncated;
    // Looks at the scan being read: beyond kJpegMostScans the decode fails.
    jpeg_progress_mgr progress;
};

// libjpeg keeps whole-picture coefficient buffers only for progressive and multi-scan files;
// beyond this it fails (no backing store) instead of asking for any amount of memory. Baseline
// pictures of any size decode row by row within it.
constexpr long kJpegWorkingMemory = 512L << 20;

// Fills the error manager of a zeroed decompressor and points it at the trap. A bogus
// progression (a scan that refines bits already refined, or one read again) is a fatal error.
void ArmJpegTrap(jpeg_decompress_struct& cinfo, JpegTrap& trap);

// Creates the armed decompressor over the complete file, with the working-memory limit and the
// scan limit. Called after setjmp: its errors jump there too.
void CreateJpegDecompress(jpeg_decompress_struct& cinfo, JpegTrap& trap, const unsigned char* file, std::size_t size);

}  // namespace oz::gdi
