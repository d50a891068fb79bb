// The library's own file name from the system: wide all the way, so a name with letters of any
// script comes out whole, never through the ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/com/wide.h"
#include "platform/os/module_file.h"
#include "tests/platform/support/temp_folder.h"

namespace cab::os {
namespace {

const std::string Probe = CABINET_BINARY_DIR "\\tests\\module_name_probe.dll";

// The probe library copied as `name` into its own folder, loaded; unloaded at the end.
class LoadedCopy {
  public:
    explicit LoadedCopy(const std::wstring& name) : path_(folder_.path() / name) {
        std::filesystem::copy_file(std::filesystem::path(com::widen(Probe)), path_);
        module_ = LoadLibraryW(path_.c_str());
    }
    ~LoadedCopy() {
        if (module_) FreeLibrary(module_);
    }
    LoadedCopy(const LoadedCopy&) = delete;
    LoadedCopy& operator=(const LoadedCopy&) = delete;

    [[nodiscard]] const void* address() const {
        return module_ ? reinterpret_cast<const void*>(GetProcAddress(module_, "probeAddress")) : nullptr;
    }

  private:
    test::TempFolder folder_;
    std::filesystem::path path_;
    HMODULE module_ = nullptr;
};

TEST(ModuleFileName, ComesOutWholeWhateverLettersTheNameHas) {
    struct Case {
        const wchar_t* file;
        const char* baseName;
    };
    const Case cases[] = {
        {L"Straße.dll", "Straße"},  // letters of the ANSI code page
        {L"Łódź ✓.dll", "Łódź ✓"},  // and outside it
        {L"Orm_Cabinet.v2.ocx", "Orm_Cabinet.v2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseName);
        const LoadedCopy copy(c.file);
        ASSERT_NE(copy.address(), nullptr) << "the copy loads";
        const std::optional<std::string> name = moduleFileName(copy.address());
        ASSERT_TRUE(name);
        // The loader may spell the folder otherwise (a long name for a short one); the file is ours.
        EXPECT_TRUE(name->ends_with("\\" + com::narrow(c.file))) << *name;
        EXPECT_EQ(fileBaseName(*name), c.baseName);
    }
}

TEST(ModuleFileName, IsNoneForAnAddressOfNoLoadedFile) {
    const auto heap = std::make_unique<int>(0);
    EXPECT_EQ(moduleFileName(heap.get()), std::nullopt);
}

TEST(ModuleFileName, NamesTheProgramForItsOwnCode) {
    const std::optional<std::string> name = moduleFileName(reinterpret_cast<const void*>(&moduleFileName));
    ASSERT_TRUE(name);
    EXPECT_EQ(fileBaseName(*name), "windows_tests");
}

}  // namespace
}  // namespace cab::os
