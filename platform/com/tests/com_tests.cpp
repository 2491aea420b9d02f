/*
 * Checks the runtime end to end with a test class, Thing, that has two interfaces and counts its
 * live instances in g_alive. The fixture initialises the runtime and registers MakeThing before
 * each test. It unregisters and uninitialises afterwards, then expects no Thing alive, so any
 * leaked reference fails the test that made it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ozcom.h"

namespace {

OZ_DEFINE_GUID(CLSID_TestThing, 0x1B2C3D4E, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55);
OZ_DEFINE_GUID(CLSID_Unregistered, 0x1B2C3D4E, 0x0002, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55);
OZ_DEFINE_GUID(IID_IAlpha, 0x1B2C3D4E, 0x0010, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55);
OZ_DEFINE_GUID(IID_IBeta, 0x1B2C3D4E, 0x0011, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55);
OZ_DEFINE_GUID(IID_INowhere, 0x1B2C3D4E, 0x0012, 0x4000, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55);

struct IAlpha : IUnknown {
    static constexpr const IID& kIid = IID_IAlpha;
    virtual int Alpha() = 0;

protected:
    ~IAlpha() = default;
};
struct IBeta : IUnknown {
    static constexpr const IID& kIid = IID_IBeta;
    virtual int Beta() = 0;

protected:
    ~IBeta() = default;
};

// Counts constructed Things not yet destroyed; TearDown's check needs it at zero.
int g_alive = 0;

// IAlpha comes first, so every IUnknown answer goes through IAlpha and both interfaces give the
// same pointer.
class Thing final : public oz::com::Object<IAlpha, IBeta> {
public:
    Thing() { ++g_alive; }
    ~Thing() override { --g_alive; }
    int Alpha() override { return 1; }
    int Beta() override { return 2; }
};

// The ComPtr adopts Make's initial reference, and QueryInterface adds one for the caller. Dropping
// the initial reference on return leaves the caller the only owner, or deletes the Thing when the
// interface is refused.
HRESULT MakeThing(REFIID iid, void** object)
{
    oz::com::ComPtr<Thing> thing = oz::com::ComPtr<Thing>::Adopt(oz::com::Make<Thing>());
    return thing->QueryInterface(iid, object);
}

class ComRuntime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        // The result is ignored; RegistersAClassIdOnce relies on this registration already being
        // in place.
        oz::com::RegisterClassCreator(CLSID_TestThing, MakeThing);
    }
    void TearDown() override
    {
        oz::com::UnregisterClassCreator(CLSID_TestThing);
        CoUninitialize();
        EXPECT_EQ(g_alive, 0);
    }
};

TEST(ComInit, CountsPerThreadAndKnowsOnlyTheMultithreadedModel)
{
    // Two successful calls need two CoUninitialize calls. The E_INVALIDARG call at 392 does not
    // count, so after two uninitialisations the next call returns S_OK again.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, 0), S_FALSE);
    // The count is thread_local, so this thread starts at zero whatever the main thread did.
    std::thread other([] {
        // Another thread starts uninitialised: its first call is S_OK again, and creation
        // before it fails.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_INPROC_SERVER, IID_IAlpha, &p),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    });
    other.join();
    EXPECT_EQ(CoInitializeEx(nullptr, 2), E_INVALIDARG);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    CoUninitialize();
}

TEST_F(ComRuntime, CreatesRegisteredClassAndAnswersItsInterfaces)
{
    IAlpha* alpha = nullptr;
    ASSERT_EQ(
        CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_INPROC_SERVER, IID_IAlpha, reinterpret_cast<void**>(&alpha)),
        S_OK);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->Alpha(), 1);

    IBeta* beta = nullptr;
    ASSERT_EQ(alpha->QueryInterface(IID_IBeta, reinterpret_cast<void**>(&beta)), S_OK);
    EXPECT_EQ(beta->Beta(), 2);

    // IUnknown is one identity whichever interface it is asked from.
    IUnknown* u1 = nullptr;
    IUnknown* u2 = nullptr;
    ASSERT_EQ(alpha->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1)), S_OK);
    ASSERT_EQ(beta->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u2)), S_OK);
    EXPECT_EQ(u1, u2);

    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(alpha->QueryInterface(IID_INowhere, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(alpha->QueryInterface(IID_IAlpha, nullptr), E_POINTER);

    // Four references are held here: alpha, beta, u1 and u2. After three releases one remains, so
    // the Thing lives until alpha's Release returns 0.
    EXPECT_EQ(g_alive, 1);
    u1->Release();
    u2->Release();
    beta->Release();
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(alpha->Release(), 0u);
    EXPECT_EQ(g_alive, 0);
}

// Each case is refused by a different check, in the order CoCreateInstance makes them. In the last
// case the creator runs and Thing refuses IID_INowhere, which deletes the new Thing. The p preset
// to 1 proves the slot is cleared on every path.
TEST_F(ComRuntime, RefusesWhatItCannotCreate)
{
    struct Case {
        const CLSID* clsid;
        bool outer;
        DWORD context;
        HRESULT expected;
    } cases[] = {
        {&CLSID_Unregistered, false, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
        {&CLSID_TestThing, false, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
        {&CLSID_TestThing, true, CLSCTX_INPROC_SERVER, CLASS_E_NOAGGREGATION},
        {&CLSID_TestThing, false, CLSCTX_INPROC_SERVER, E_NOINTERFACE},  // asks for IID_INowhere
    };
    // Any non-null outer is refused, so a live object of the same class serves as the outer.
    IUnknown* outer = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer)),
              S_OK);
    for (const Case& c : cases) {
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(*c.clsid, c.outer ? outer : nullptr, c.context, IID_INowhere, &p), c.expected);
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_INPROC_SERVER, IID_IAlpha, nullptr), E_POINTER);
    outer->Release();
}

TEST_F(ComRuntime, RegistersAClassIdOnce)
{
    // SetUp already registered this id, so a second registration is refused. Unregistering here
    // leaves TearDown's unregister returning false, which it ignores.
    EXPECT_FALSE(oz::com::RegisterClassCreator(CLSID_TestThing, MakeThing));
    EXPECT_TRUE(oz::com::UnregisterClassCreator(CLSID_TestThing));
    EXPECT_FALSE(oz::com::UnregisterClassCreator(CLSID_TestThing));
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_INPROC_SERVER, IID_IAlpha, &p), REGDB_E_CLASSNOTREG);
}

TEST_F(ComRuntime, ComPtrQueriesAndReleases)
{
    oz::com::ComPtr<IAlpha> alpha;
    ASSERT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_INPROC_SERVER, IID_IAlpha, alpha.PutVoid()), S_OK);
    oz::com::ComPtr<IBeta> beta = alpha.As<IBeta>();
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->Beta(), 2);
    // The copy adds a third reference to the ones from CoCreateInstance and As, so resetting alpha
    // and beta leaves the Thing alive.
    oz::com::ComPtr<IBeta> copy = beta;
    alpha.Reset();
    beta.Reset();
    EXPECT_EQ(g_alive, 1);
    copy.Reset();
    EXPECT_EQ(g_alive, 0);
}

TEST(ComGuid, DefinedIdsCompareByValue)
{
    constexpr GUID same = {0x1B2C3D4E, 0x0001, 0x4000, {0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
    EXPECT_TRUE(IsEqualGUID(CLSID_TestThing, same));
    EXPECT_FALSE(IsEqualGUID(CLSID_TestThing, CLSID_Unregistered));
}

}  // namespace
