// A program whose library path has no media engine: every class of the layer fails to be made
// with its own error, and the unit's debug log says why; nothing else of the program suffers.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ozkernel.h"
#include "ozmedia.h"
#include "oztestunit.h"

namespace {

TEST(MediaFrontWithoutEngine, EveryClassFailsWithTheReasonLogged)
{
    oz::test::TestUnit unit;
    unit.UseInThisProcess();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    for (const GUID* clsid :
         {&CLSID_FilterGraph, &CLSID_MesVidRenderer, &CLSID_AudioRender, &CLSID_MesVipSource, &CLSID_OzASoundFilter}) {
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CO_E_DLLNOTFOUND);
        EXPECT_EQ(object, nullptr);
    }
    // A class the layer does not have is still unknown, not missing.
    const GUID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    CoUninitialize();

    std::ifstream file(oz::kernel::DebugLogPath());
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("The media engine cannot be loaded"), std::string::npos) << log;
    EXPECT_NE(log.find("libOzMediaEngine"), std::string::npos) << log;
}

}  // namespace
