// Fuzz target: any bytes as a whole audio file, read for its header and tags.
#include <cstdlib>

#include "Mp3Info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMp3Info info(_T(""));
    info.ReadBytes({data, size});
    // A counted header always has a rate; the bitrate is never the bad index's -1.
    if ((info.GetFlags() & CMp3Info::kHasHeader) && info.GetSampleRate() == 0) std::abort();
    if (info.GetBitrate() < 0 || info.GetTitle().GetLength() > 30 || info.GetArtist().GetLength() > 30) std::abort();
    return 0;
}
