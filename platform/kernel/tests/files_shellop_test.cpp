// The shell's file operation: copies never lose the only copy, never leave a partial file under a
// real name, never copy a tree into itself; deletes of files and trees.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files_copy.h"
#include "files_path.h"
#include "kernel_files_support.h"
#include "unique_fd.h"

namespace oz::kernel {
namespace {

// A double-zero-terminated list of one path.
std::u16string List(std::u16string path)
{
    path.push_back(u'\0');
    return path;
}

constexpr FILEOP_FLAGS kFileManagerFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;

int Operate(UINT function, const std::u16string& from, const std::u16string& to = {},
            FILEOP_FLAGS flags = kFileManagerFlags)
{
    const std::u16string fromList = List(from);
    const std::u16string toList = List(to);
    SHFILEOPSTRUCT op{};
    op.wFunc = function;
    op.pFrom = fromList.c_str();
    op.pTo = function == FO_COPY ? toList.c_str() : nullptr;
    op.fFlags = flags;
    return SHFileOperation(&op);
}

// Every name under a host folder, relative, sorted (temporaries included: none may stay).
std::vector<std::string> Tree(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        names.push_back(it->path().lexically_relative(folder).string());  // a link as itself
    std::sort(names.begin(), names.end());
    return names;
}

// The result of `operation` run in a child process, or nothing when it has not ended within
// `seconds` (the child is then ended): an operation that walks without end fails the test rather
// than hanging it.
std::optional<int> EndsWithin(unsigned seconds, const std::function<int()>& operation)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(seconds);
        ::_exit(operation() == 0 ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

class ShellFileOperation : public UnitRootTest {
protected:
    void SetUp() override
    {
        UnitRootTest::SetUp();
        MakeFile("SDMMC Card/음악/a.mp3", "song a");
        MakeFile("SDMMC Card/음악/sub/b.txt", "text b");
        MakeFile("SDMMC Card/memo0.emf", "new memo");
        MakeFolder("이동식디스크");
    }
};

TEST_F(ShellFileOperation, CopiesFilesAndTreesAndRefusesWhatCannotEnd)
{
    struct Case {
        const char* what;
        std::u16string from;
        std::u16string to;
        bool ok;
        std::vector<std::string> diskAfter;
    };
    const std::vector<Case> cases = {
        {"a file into a folder", u"\\SDMMC Card\\memo0.emf", u"\\이동식디스크", true, {"memo0.emf"}},
        {"a file into a missing folder",
         u"\\SDMMC Card\\memo0.emf",
         u"\\이동식디스크\\new",
         true,
         {"new", "new/memo0.emf"}},
        {"a tree",
         u"\\SDMMC Card\\음악",
         u"\\이동식디스크\\",
         true,
         {"음악", "음악/a.mp3", "음악/sub", "음악/sub/b.txt"}},
        {"a tree into itself", u"\\SDMMC Card\\음악", u"\\SDMMC Card\\음악", false, {}},
        {"a tree below itself", u"\\SDMMC Card\\음악", u"\\sdmmc card\\음악\\SUB", false, {}},
        {"a file onto itself", u"\\SDMMC Card\\memo0.emf", u"\\SDMMC Card", false, {}},
        {"a missing file", u"\\SDMMC Card\\none.txt", u"\\이동식디스크", false, {}},
        {"into the root", u"\\SDMMC Card\\memo0.emf", u"\\", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Host("이동식디스크"));
        MakeFolder("이동식디스크");
        const auto cardBefore = Tree(Host("SDMMC Card"));
        EXPECT_EQ(Operate(FO_COPY, c.from, c.to) == 0, c.ok);
        EXPECT_EQ(Tree(Host("이동식디스크")), c.diskAfter);
        EXPECT_EQ(Tree(Host("SDMMC Card")), cardBefore);
        EXPECT_EQ(ReadHost("SDMMC Card/음악/sub/b.txt"), "text b");
    }
    EXPECT_EQ(ReadHost("SDMMC Card/memo0.emf"), "new memo");
}

TEST_F(ShellFileOperation, ReplacesATargetOnlyWithACompleteCopy)
{
    MakeFile("이동식디스크/memo0.emf", "old memo, longer than the new one");
    ASSERT_EQ(Operate(FO_COPY, u"\\SDMMC Card\\memo0.emf", u"\\이동식디스크"), 0);
    EXPECT_EQ(ReadHost("이동식디스크/memo0.emf"), "new memo");

    // A copy that stops midway keeps the old bytes and leaves no temporary behind.
    MakeFile("이동식디스크/memo0.emf", "old memo");
    MakeFile("SDMMC Card/big.bin", std::string(1 << 20, 'x'));
    UniqueFd source(::open(Host("SDMMC Card/big.bin").c_str(), O_RDONLY));
    files::CopyOptions stopping;
    int chunks = 0;
    stopping.betweenChunks = [&] { return ++chunks < 3; };
    EXPECT_EQ(files::CopyToPath(source.Get(), Host("이동식디스크/memo0.emf").string(), true, stopping),
              static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(ReadHost("이동식디스크/memo0.emf"), "old memo");
    EXPECT_EQ(Tree(Host("이동식디스크")), std::vector<std::string>{"memo0.emf"});
}

// A tree copied onto one already there merges into it: each file takes the spelling of the entry
// it replaces, and a folder is never replaced by a file.
TEST_F(ShellFileOperation, MergesATreeIntoTheNamesAlreadyThereWithoutRegardToCase)
{
    MakeFile("이동식디스크/음악/A.MP3", "older song a");
    MakeFile("이동식디스크/음악/SUB/B.TXT", "older text b");
    ASSERT_EQ(Operate(FO_COPY, u"\\SDMMC Card\\음악", u"\\이동식디스크"), 0);
    EXPECT_EQ(Tree(Host("이동식디스크")),
              (std::vector<std::string>{"음악", "음악/A.MP3", "음악/SUB", "음악/SUB/B.TXT"}));
    EXPECT_EQ(ReadHost("이동식디스크/음악/A.MP3"), "song a");
    EXPECT_EQ(ReadHost("이동식디스크/음악/SUB/B.TXT"), "text b");

    std::filesystem::remove_all(Host("이동식디스크/음악"));
    MakeFolder("이동식디스크/음악/A.Mp3");
    EXPECT_EQ(Operate(FO_COPY, u"\\SDMMC Card\\음악", u"\\이동식디스크"), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(std::filesystem::is_directory(Host("이동식디스크/음악/A.Mp3")));
}

TEST_F(ShellFileOperation, RefusesListsAndOtherFunctions)
{
    static const char16_t two[] = u"\\SDMMC Card\\memo0.emf\0\\SDMMC Card\\음악\\a.mp3\0";
    const std::u16string to = List(u"\\이동식디스크");
    SHFILEOPSTRUCT op{};
    op.wFunc = FO_COPY;
    op.pFrom = two;
    op.pTo = to.c_str();
    EXPECT_NE(SHFileOperation(&op), 0);
    EXPECT_NE(Operate(FO_MOVE, u"\\SDMMC Card\\memo0.emf", u"\\이동식디스크"), 0);
    EXPECT_TRUE(Tree(Host("이동식디스크")).empty());
}

TEST_F(ShellFileOperation, DeletesTreesAndReportsWhatStays)
{
    EXPECT_EQ(Operate(FO_DELETE, u"\\SDMMC Card\\memo0.emf"), 0);
    EXPECT_FALSE(Exists("SDMMC Card/memo0.emf"));
    {
        // A file held open stays, and so does its folder; the rest goes.
        Handle held(Open(u"\\SDMMC Card\\음악\\sub\\b.txt", GENERIC_READ, FILE_SHARE_READ));
        ASSERT_TRUE(held.Valid());
        EXPECT_NE(Operate(FO_DELETE, u"\\SDMMC Card\\음악"), 0);
        EXPECT_EQ(Tree(Host("SDMMC Card/음악")), (std::vector<std::string>{"sub", "sub/b.txt"}));
    }
    EXPECT_EQ(Operate(FO_DELETE, u"\\SDMMC Card\\음악"), 0);
    EXPECT_FALSE(Exists("SDMMC Card/음악"));
    EXPECT_NE(Operate(FO_DELETE, u"\\SDMMC Card\\음악"), 0);
}

// Without confirmation the operation removes read-only entries as any other (the file manager's
// delete, which the user has confirmed); asked to confirm, it cannot ask anyone and keeps them.
// A link's target keeps its attribute.
TEST_F(ShellFileOperation, DeletesReadOnlyEntriesOnlyWithoutConfirmation)
{
    MakeFile("NAND Flash/kept.txt", "kept");
    ASSERT_TRUE(SetFileAttributes(u"\\NAND Flash\\kept.txt", FILE_ATTRIBUTE_READONLY));
    struct Case {
        const char* what;
        std::u16string path;
        FILEOP_FLAGS flags;
        bool gone;
    };
    const Case cases[] = {
        {"a file, asking", u"\\SDMMC Card\\ro.txt", kFileManagerFlags & ~FOF_NOCONFIRMATION, false},
        {"a folder, asking", u"\\SDMMC Card\\ro", kFileManagerFlags & ~FOF_NOCONFIRMATION, false},
        {"a file", u"\\SDMMC Card\\ro.txt", kFileManagerFlags, true},
        {"a read-only folder of read-only entries", u"\\SDMMC Card\\ro", kFileManagerFlags, true},
    };
    MakeFile("SDMMC Card/ro.txt", "read-only");
    MakeFile("SDMMC Card/ro/inner/deep.txt", "read-only too");
    MakeFolder("SDMMC Card/linked");
    std::filesystem::create_symlink(Host("NAND Flash/kept.txt"), Host("SDMMC Card/linked/kept.txt"));
    for (const char16_t* path : {u"\\SDMMC Card\\ro.txt", u"\\SDMMC Card\\ro\\inner\\deep.txt",
                                 u"\\SDMMC Card\\ro\\inner", u"\\SDMMC Card\\ro"})
        ASSERT_TRUE(SetFileAttributes(path, FILE_ATTRIBUTE_READONLY));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int result = Operate(FO_DELETE, c.path, {}, c.flags);
        EXPECT_EQ(result == 0, c.gone) << result;
        EXPECT_EQ(GetFileAttributes(c.path.c_str()) == INVALID_FILE_ATTRIBUTES, c.gone);
    }
    // Whatever becomes of a link, its target keeps its attribute and its bytes.
    Operate(FO_DELETE, u"\\SDMMC Card\\linked");
    EXPECT_EQ(GetFileAttributes(u"\\NAND Flash\\kept.txt"), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ReadHost("NAND Flash/kept.txt"), "kept");
}

TEST_F(ShellFileOperation, LeftoverTemporariesAreNeverListed)
{
    MakeFile("SDMMC Card/.oz-copy-AbC123", "half");
    WIN32_FIND_DATAW data;
    std::vector<std::u16string> names;
    const HANDLE find = FindFirstFile(u"\\SDMMC Card\\*.*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do names.emplace_back(data.cFileName);
    while (FindNextFile(find, &data));
    FindClose(find);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"memo0.emf", u"음악"}));
}

// The target a small tmpfs in a private mount namespace (a child process, so the test's own view
// of the file system never changes).
TEST_F(ShellFileOperation, AFullMediumKeepsTheReplacedFileAndTheSource)
{
    MakeFile("SDMMC Card/big.bin", std::string(256 * 1024, 'n'));
    MakeFile("SDMMC Card/tree/one.bin", std::string(40 * 1024, '1'));
    MakeFile("SDMMC Card/tree/two.bin", std::string(40 * 1024, '2'));
    MakeFile("SDMMC Card/tree/three.bin", std::string(40 * 1024, '3'));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0) ::_exit(77);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
        const std::string disk = Host("이동식디스크").string();
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=100k") != 0) ::_exit(77);
        const auto write = [&](const char* name, const std::string& content) {
            std::FILE* out = std::fopen((disk + "/" + name).c_str(), "wb");
            std::fwrite(content.data(), 1, content.size(), out);
            std::fclose(out);
        };
        write("big.bin", "old big");
        int failures = 0;
        // Larger than the medium: fails, the old file keeps its bytes.
        if (Operate(FO_COPY, u"\\SDMMC Card\\big.bin", u"\\이동식디스크") == 0) failures |= 1;
        if (ReadHost("이동식디스크/big.bin") != "old big") failures |= 2;
        // A tree that fills the medium midway: fails; what has a real name is whole.
        if (Operate(FO_COPY, u"\\SDMMC Card\\tree", u"\\이동식디스크") == 0) failures |= 4;
        for (const auto& name : Tree(disk)) {
            if (name.find(".oz-copy-") != std::string::npos) failures |= 8;
            if (name.ends_with(".bin") && name != "big.bin" &&
                std::filesystem::file_size(Host("이동식디스크") / name) != 40 * 1024)
                failures |= 16;
        }
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here (unshare or mount refused)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failure bits " << WEXITSTATUS(status);
    EXPECT_EQ(ReadHost("SDMMC Card/big.bin"), std::string(256 * 1024, 'n'));
}

// Links laid on a card from the host side (the device has none) are entries of their own: a
// delete removes the link and never what it names, also for links to the folder that holds them
// or to its parent.
TEST_F(ShellFileOperation, DeletesALinkAsItselfNeverWhatItNames)
{
    MakeOutsideFile("keep.txt", "outside data");
    MakeOutsideFile("sub/deep.txt", "deep");
    MakeLink("SDMMC Card/linked", Outside());
    MakeFile("SDMMC Card/holder/own.txt", "own");
    MakeLink("SDMMC Card/holder/folder", Outside("sub"));
    MakeLink("SDMMC Card/holder/file.txt", Outside("keep.txt"));
    MakeLink("SDMMC Card/holder/self", ".");
    MakeLink("SDMMC Card/holder/up", "..");
    const auto outside = Tree(Outside());
    const auto card = Tree(Host("SDMMC Card"));

    for (const char16_t* path : {u"\\SDMMC Card\\linked", u"\\SDMMC Card\\holder"}) {
        SCOPED_TRACE(ToUtf8(path));
        const auto result = EndsWithin(20, [&] { return Operate(FO_DELETE, path); });
        ASSERT_TRUE(result) << "the delete did not end";
        EXPECT_EQ(*result, 0);
    }
    EXPECT_FALSE(Exists("SDMMC Card/linked"));
    EXPECT_FALSE(Exists("SDMMC Card/holder"));
    EXPECT_EQ(Tree(Outside()), outside);
    EXPECT_EQ(Read(Outside("keep.txt")), "outside data");
    EXPECT_EQ(Read(Outside("sub/deep.txt")), "deep");
    std::vector<std::string> rest;
    std::copy_if(card.begin(), card.end(), std::back_inserter(rest),
                 [](const std::string& name) { return !name.starts_with("holder") && name != "linked"; });
    EXPECT_EQ(Tree(Host("SDMMC Card")), rest);
}

// A copy never takes a link along, neither as a link nor as what it names: a tree holding links
// to itself and its parent is copied to an end, with its real entries only, and the refusal is
// reported. A link is never copied, nor copied into, nor merged with a folder; a file copied
// onto a link's name replaces the link alone.
TEST_F(ShellFileOperation, NeverCopiesALinkNorThroughOne)
{
    MakeFile("SDMMC Card/loop/b.txt", "b");
    MakeFile("SDMMC Card/loop/deeper/c.txt", "c");
    MakeLink("SDMMC Card/loop/self", ".");
    MakeLink("SDMMC Card/loop/up", "..");
    MakeLink("SDMMC Card/loop/deeper/top", "..");
    MakeLink("SDMMC Card/loop/also b.txt", "b.txt");
    const auto looped = EndsWithin(20, [] { return Operate(FO_COPY, u"\\SDMMC Card\\loop", u"\\이동식디스크"); });
    ASSERT_TRUE(looped) << "the copy did not end";
    EXPECT_NE(*looped, 0) << "links were left out";
    EXPECT_EQ(Tree(Host("이동식디스크")),
              (std::vector<std::string>{"loop", "loop/b.txt", "loop/deeper", "loop/deeper/c.txt"}));

    MakeOutsideFile("keep.txt", "outside data");
    MakeLink("SDMMC Card/secret.txt", Outside("keep.txt"));
    MakeLink("SDMMC Card/linked", Outside());
    MakeFile("NAND Flash/linked/x.txt", "x");
    MakeFile("NAND Flash/secret.txt", "replaces the link");
    struct Case {
        const char* what;
        std::u16string from;
        std::u16string to;
        bool ok;
    };
    const Case cases[] = {
        {"a link to a file outside", u"\\SDMMC Card\\secret.txt", u"\\이동식디스크\\new", false},
        {"a link to a folder outside", u"\\SDMMC Card\\linked", u"\\이동식디스크\\new", false},
        {"into a linked folder", u"\\SDMMC Card\\memo0.emf", u"\\SDMMC Card\\linked", false},
        {"below a linked folder", u"\\SDMMC Card\\memo0.emf", u"\\SDMMC Card\\linked\\sub", false},
        {"a folder onto a link", u"\\NAND Flash\\linked", u"\\SDMMC Card", false},
        {"a file onto a link", u"\\NAND Flash\\secret.txt", u"\\SDMMC Card", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Operate(FO_COPY, c.from, c.to) == 0, c.ok);
        EXPECT_FALSE(Exists("이동식디스크/new"));
        EXPECT_EQ(Tree(Outside()), (std::vector<std::string>{"keep.txt"}));
        EXPECT_EQ(Read(Outside("keep.txt")), "outside data");
    }
    EXPECT_EQ(ReadHost("SDMMC Card/secret.txt"), "replaces the link");
    EXPECT_TRUE(std::filesystem::is_symlink(Host("SDMMC Card/linked")));
}

}  // namespace
}  // namespace oz::kernel
