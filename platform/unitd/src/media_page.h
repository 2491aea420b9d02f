// The media as unitd keeps them for every process of the unit: a page in the board folder that
// says of the card and the disk whether they are in, how many times they were removed, and
// whether the card's lock switch is on. The kernel reads it to fail a removed medium's handles
// and to refuse writes to a locked card.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "oz/unit/board_protocol.h"

namespace oz::unitd {

class MediaPage {
public:
    // Creates (or replaces) the page file at `path`, every medium out and unlocked. Nothing with
    // `error` set on failure.
    static std::unique_ptr<MediaPage> Create(const std::filesystem::path& path, std::string& error);
    ~MediaPage();
    MediaPage(const MediaPage&) = delete;
    MediaPage& operator=(const MediaPage&) = delete;

    // A removal counts as a new generation, so that handles opened before it fail even once
    // the medium is back.
    void SetPresent(uint32_t medium, bool present);
    void SetWriteProtect(uint32_t medium, bool on);
    unit::board::MediumState Medium(uint32_t medium) const;

private:
    MediaPage(unit::board::MediaPage* page, std::filesystem::path path) : m_page(page), m_path(std::move(path)) {}

    unit::board::MediaPage* m_page;
    std::filesystem::path m_path;
};

}  // namespace oz::unitd
