// What a folder browser's tests stand on: a private unit on the manual clock with a fixture tree
// under its root (every file one byte), and a skinned list with its scroll slider on a host window.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "Velvix.h"
#include "ozcom.h"
#include "oztestunit.h"

namespace oz::test {

// Where the list and the slider stand, and the skin folder they take their pictures from.
struct ListPlace {
    LPCTSTR host;
    LPCTSTR skin;
    CRect list;
    UINT listId;
    CRect slider;
    UINT sliderId;
};

class BrowsingFixture {
public:
    BrowsingFixture(const ListPlace& place, std::initializer_list<const char*> folders,
                    std::initializer_list<const char*> files)
        : unit(oz::test::TestUnitOptions{})
    {
        unit.UseInThisProcess();
        EXPECT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0);
        const std::filesystem::path root = unit.Root();
        for (const char* folder : folders) std::filesystem::create_directories(root / std::filesystem::u8path(folder));
        for (const char* file : files) std::ofstream(root / std::filesystem::u8path(file)) << "x";
        EXPECT_TRUE(host.CreateEx(0, nullptr, place.host, WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr));
        CString skin = place.skin, title = _T("list"), normal, selected, face = _T("굴림");
        CRect rect = place.list;
        list.Init(nullptr, skin, title, rect, normal, selected, face, 20, RGB(0, 0, 0), RGB(90, 90, 90),
                  RGB(255, 255, 0), RGB(0, 0, 90), place.listId);
        EXPECT_TRUE(list.Create(SKIN_LIST_STYLE, rect, &host, place.listId));
        CString track, thumb, sliderTitle = _T("scroll");
        CRect sliderRect = place.slider;
        slider.Init(nullptr, skin, sliderTitle, sliderRect, track, thumb, 1, 20, place.sliderId);
        EXPECT_TRUE(slider.Create(sliderTitle, WS_CHILD | WS_VISIBLE, sliderRect, &host, place.sliderId));
    }
    ~BrowsingFixture()
    {
        slider.DestroyWindow();
        list.DestroyWindow();
        host.DestroyWindow();
        AfxDeleteTempObjects();
        CoUninitialize();
    }
    BrowsingFixture(const BrowsingFixture&) = delete;
    BrowsingFixture& operator=(const BrowsingFixture&) = delete;

    // The list's rows as it shows them.
    std::vector<std::u16string> Rows()
    {
        std::vector<std::u16string> rows;
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetText(i, text);
            rows.emplace_back(text);
        }
        return rows;
    }

    oz::test::TestUnit unit;
    CWnd host;
    CSkinListBox list;
    CSkinSlider slider;
};

}  // namespace oz::test
