// The chooser's tests: a headless unit with a manual clock and the generated skins (the dialog
// library's fixture), and a chooser running modally on a thread of the test, as a program's
// user-interface thread runs it, whose state the test reads on that thread.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "OzChooser.h"
#include "dialog_fixture.h"

namespace chooser_test {

// What the chooser shows.
struct Shown {
    std::vector<std::string> rows;
    int sel = -1;
    int slider = 0;
    std::string folder;
};

class ChooserTest : public oz::test::DialogTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The unit root on the host, and a host path for a unit path under it ("SDMMC Card/Books").
    std::filesystem::path Root() const;
    // Makes the files (and their folders) under the root, each with one byte.
    void Lay(const std::vector<std::string>& files);
    void MakeFolder(const std::string& folder);

    // Opens the chooser at that folder and waits until its list is filled.
    void Open(DirSelectConfig config, const std::string& folder);
    // Closes the chooser (when still open) so that another can be opened.
    void Close();
    Shown State();
    // The chooser ended: its result and path (waits for the end).
    std::pair<INT_PTR, std::string> Result();
    bool Ended();

    void Key(WPARAM key);
    // Taps the list's row (counted from the top row shown).
    void TapRow(int row);
    void Advance(uint32_t milliseconds);
    // Waits until the unit is idle, moving the clock while a listing's wait dialog closes.
    void Settle();
    // Runs the call on the chooser's thread.
    void OnChooser(const std::function<void(DirSelectDlg&)>& call);

    HWND m_hChooser = nullptr;

private:
    std::thread m_thread;
    std::promise<std::pair<INT_PTR, std::string>> m_result;
    std::shared_future<std::pair<INT_PTR, std::string>> m_ended;
};

}  // namespace chooser_test
