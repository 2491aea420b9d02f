// Whether GStreamer's registry cache may be trusted without looking at every plugin again: only
// when it was written after the last change of each plugin folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "gst_support.h"

namespace oz::media::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

TEST(MediaGstRegistry, TheCacheIsCurrentOnlyWhenWrittenAfterEveryPluginFolderChanged)
{
    // The process id keeps test processes apart, and remove_all clears whatever an earlier run
    // with the same id left behind.
    const fs::path folder = fs::temp_directory_path() / ("oz-gst-registry-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const fs::path cache = folder / "registry.bin";
    const fs::path system = folder / "system";
    const fs::path user = folder / "user";
    fs::create_directories(system);
    fs::create_directories(user);
    std::ofstream(cache) << "cache";
    // Every time below is this one instant minus an age, so each case's order of cache and folders
    // is exact however long the test itself takes.
    const auto now = fs::file_time_type::clock::now();

    struct Case {
        const char* what;
        seconds cacheAge, systemAge, userAge;
        bool current;
    };
    // The last case shows that equal times count as not current: the cache must be strictly newer
    // than each folder.
    const Case cases[] = {
        {"written after both folders changed", seconds(10), seconds(100), seconds(50), true},
        {"a plugin added to the system folder since", seconds(10), seconds(5), seconds(50), false},
        {"a plugin added to the user's folder since", seconds(10), seconds(100), seconds(1), false},
        {"a folder changed in the same instant", seconds(10), seconds(10), seconds(50), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All three times are set on every pass, so no case inherits times from the case before
        // it.
        fs::last_write_time(cache, now - c.cacheAge);
        fs::last_write_time(system, now - c.systemAge);
        fs::last_write_time(user, now - c.userAge);
        EXPECT_EQ(RegistryCacheCurrent(cache, std::vector{system, user}), c.current);
    }

    // With only the system folder, 100 s older than the cache, the cache is current; adding a
    // folder that does not exist, or asking about a cache file that does not exist, gives false.
    fs::last_write_time(cache, now);
    fs::last_write_time(system, now - seconds(100));
    EXPECT_TRUE(RegistryCacheCurrent(cache, std::vector{system}));
    EXPECT_FALSE(RegistryCacheCurrent(cache, std::vector{system, folder / "gone"})) << "a folder that is not there";
    EXPECT_FALSE(RegistryCacheCurrent(folder / "none.bin", std::vector{system})) << "no cache yet";
    fs::remove_all(folder);
}

// The set-up that leaves the comparison out still finds the elements of the plugins.
TEST(MediaGstRegistry, ElementsAreFoundAfterTheSetUp)
{
    // gst_element_factory_make returns a floating reference; ref_sink takes it over and unref then
    // drops it, so no element outlives its check.
    ASSERT_TRUE(EnsureGstreamer());
    for (const char* factory : {"appsrc", "appsink", "videoconvert", "capsfilter", "decodebin"}) {
        GstElement* element = gst_element_factory_make(factory, nullptr);
        EXPECT_NE(element, nullptr) << factory;
        if (element != nullptr) gst_object_unref(gst_object_ref_sink(element));
    }
}

}  // namespace
}  // namespace oz::media::test
