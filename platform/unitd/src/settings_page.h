// The settings store's generation as unitd shares it with every process of the unit: a page in
// the board folder whose generation moves at each change of a value, so that a program that read
// a value can tell, without asking unitd, that it still holds.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "oz/unit/setting_layout.h"

namespace oz::unitd {

class SettingsPage {
public:
    // Creates (or replaces) the page file at `path`. Nothing with `error` set on failure.
    static std::unique_ptr<SettingsPage> Create(const std::filesystem::path& path, std::string& error);
    ~SettingsPage();
    SettingsPage(const SettingsPage&) = delete;
    SettingsPage& operator=(const SettingsPage&) = delete;

    // A value changed: called before the change is answered to anyone.
    void Changed();
    uint32_t Generation() const;

private:
    SettingsPage(unit::settings::Page* page, std::filesystem::path path) : m_page(page), m_path(std::move(path)) {}

    unit::settings::Page* m_page;
    std::filesystem::path m_path;
};

}  // namespace oz::unitd
