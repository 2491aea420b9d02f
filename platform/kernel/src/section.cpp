/*
 * Gives each process one mapping per named shared section, counting attachments so that the
 * SharedBlock lives while any attachment is outstanding. Entries are keyed by the named-object
 * path. AttachSharedSection joins the block on first use and copies the initial image into a fresh
 * block. DetachSharedSection finds the entry by its base address and drops the block at zero.
 * UnitSharedSection remembers one address per name for the current unit root.
 */
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "oz/base/types.h"
#include "oz/kernel/section.h"
#include "oz/kernel/unit_section.h"
#include "section_block.h"
#include "sync_names.h"

namespace oz::kernel {

namespace {

struct Attached {
    std::unique_ptr<sync::SharedBlock> block;
    unsigned count = 0;
};

struct Sections {
    std::mutex lock;
    std::map<std::string, Attached> byPath;
};

Sections& TheSections()
{
    static auto* sections = new Sections();  // never destroyed: libraries detach during exit
    return *sections;
}

}  // namespace

void* AttachSharedSection(std::string_view name, std::size_t size, std::span<const std::byte> initialImage)
{
    if (name.empty() || size == 0 || initialImage.size() > size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto path = sync::NamedObjectPath("section", name).string();
    Sections& sections = TheSections();
    std::lock_guard guard(sections.lock);
    // operator[] inserts an empty entry on first use. Each failure below removes it again, unless
    // earlier attachments still count on it.
    Attached& attached = sections.byPath[path];
    if (!attached.block) {
        // This runs only for the block's first holder, after Join zeroed it, so bytes past the
        // image stay zero.
        auto joined = sync::SharedBlock::Join(path, size, [&](std::span<std::byte> bytes) {
            std::copy(initialImage.begin(), initialImage.end(), bytes.begin());
        });
        if (!joined.block) {
            sections.byPath.erase(path);
            return nullptr;
        }
        attached.block = std::move(joined.block);
    }
    if (attached.block->Bytes().size() != size) {
        // Another build of the library made it: its layout cannot be trusted.
        if (attached.count == 0) sections.byPath.erase(path);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    ++attached.count;
    return attached.block->Bytes().data();
}

void* UnitSharedSection(std::string_view name, std::size_t size, std::span<const std::byte> initialImage)
{
    struct Kept {
        std::string root;
        void* address = nullptr;
    };
    static std::mutex lock;
    static auto* const kept = new std::map<std::string, Kept, std::less<>>();  // never destroyed, as TheSections
    // The unit is told by its root, as the named objects that hold the sections are.
    const char* env = std::getenv("OZ_UNIT_ROOT");
    const std::string_view root = env ? env : "";
    std::lock_guard guard(lock);
    // A name already seen under the same root returns the remembered address, null included,
    // without attaching again. A changed root attaches again and replaces the record.
    const auto it = kept->find(name);
    if (it != kept->end() && it->second.root == root) return it->second.address;
    void* address = AttachSharedSection(name, size, initialImage);
    (*kept)[std::string(name)] = Kept{std::string(root), address};
    return address;
}

bool DetachSharedSection(void* section)
{
    Sections& sections = TheSections();
    std::lock_guard guard(sections.lock);
    // The search goes by base address. The last detach erases the entry, which destroys the
    // SharedBlock.
    for (auto it = sections.byPath.begin(); it != sections.byPath.end(); ++it) {
        if (it->second.block && it->second.block->Bytes().data() == section) {
            if (--it->second.count == 0) sections.byPath.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace oz::kernel
