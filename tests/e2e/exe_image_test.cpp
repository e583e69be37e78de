// Tavirel.exe as it ships: a Windows GUI program for the architecture it was
// built for (that of this driver, which the same toolchain builds), needing
// nothing but Windows' own DLLs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "tests/e2e/pe_image.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

class ExeImage : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring& exe = CurrentSettings().tavirelExe;
    const std::optional<std::string> bytes = ReadFileBytes(exe);
    ASSERT_TRUE(bytes.has_value()) << "cannot read " << Utf8(exe);
    std::string error;
    image_ = ParsePeImage(*bytes, &error);
    ASSERT_TRUE(image_.has_value()) << Utf8(exe) << " is not a PE image: " << error;
  }
  std::optional<PeImage> image_;
};

// The architecture this driver and the program under test are built for.
struct Architecture {
  std::uint16_t machine;        // IMAGE_FILE_HEADER.Machine
  std::uint16_t optionalMagic;  // PE32 or PE32+
  const char* manifestName;     // processorArchitecture in the manifest
};
#ifdef _WIN64
constexpr Architecture kBuiltFor{0x8664, 0x020B, "amd64"};
#else
constexpr Architecture kBuiltFor{0x014C, 0x010B, "x86"};
#endif

TEST_F(ExeImage, IsAGuiProgramForTheArchitectureItWasBuiltFor) {
  constexpr std::uint16_t kWindowsGui = 2;
  constexpr std::uint16_t kExecutable = 0x0002;
  constexpr std::uint16_t kDll = 0x2000;
  EXPECT_EQ(image_->machine, kBuiltFor.machine);
  EXPECT_EQ(image_->optionalMagic, kBuiltFor.optionalMagic);
  EXPECT_EQ(image_->subsystem, kWindowsGui) << "a console subsystem would open a console window";
  EXPECT_TRUE(image_->characteristics & kExecutable);
  EXPECT_FALSE(image_->characteristics & kDll);
}

TEST_F(ExeImage, ImportsOnlyWindowsSystemDlls) {
  ASSERT_FALSE(image_->importedDlls.empty()) << "a Windows program imports at least kernel32";
  wchar_t systemFolder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(systemFolder, MAX_PATH);
  ASSERT_GT(length, 0u);
  // The runtimes of the MinGW-w64 compilers, which a static link leaves out.
  const std::vector<std::string> compilerRuntimes = {"libstdc++", "libgcc",    "libwinpthread",
                                                     "libssp",    "libatomic", "libgomp"};
  for (const std::string& dll : image_->importedDlls) {
    SCOPED_TRACE(dll);
    const std::string name = Lower(dll);
    for (const std::string& runtime : compilerRuntimes) {
      EXPECT_NE(name.rfind(runtime, 0), 0u) << "a compiler runtime DLL";
    }
    EXPECT_EQ(name.find_first_of("/\\:"), std::string::npos) << "a DLL named by path";
    EXPECT_TRUE(FileExists(std::wstring(systemFolder, length) + L"\\" + Widen(dll)))
        << "not in the Windows system folder " << Utf8(std::wstring(systemFolder, length));
  }
  const auto imports = [&](const std::string& wanted) {
    return std::any_of(image_->importedDlls.begin(), image_->importedDlls.end(),
                       [&](const std::string& dll) { return Lower(dll) == wanted; });
  };
  EXPECT_TRUE(imports("kernel32.dll"));
  EXPECT_TRUE(imports("user32.dll"));
}

// The libraries the program file imports, and those the system's libraries
// load for it, come from the system folder only (Windows 10 and later read
// the flags; Wine does not): a library of a system name put into the
// program's folder, a download folder say, is not loaded in its place.
TEST_F(ExeImage, TakesTheLibrariesItImportsFromTheSystemFolderOnly) {
  EXPECT_EQ(image_->dependentLoadFlags, std::optional<std::uint16_t>(LOAD_LIBRARY_SEARCH_SYSTEM32))
      << "the load configuration's DependentLoadFlags";
}

// Windows refuses to start a program whose own manifest names another
// architecture ("side-by-side configuration is incorrect"); Wine does not
// check, so the manifest is read back from the program file here.
TEST(ExeManifest, NamesTheProgramsOwnArchitecture) {
  const std::wstring& exe = CurrentSettings().tavirelExe;
  const UniqueModule owned(::LoadLibraryExW(
      exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  const HMODULE module = owned.get();
  ASSERT_NE(module, nullptr) << "cannot open " << Utf8(exe);
  const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr) << "no manifest (RT_MANIFEST 1)";
  const char* data = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
  const std::string manifest(data, ::SizeofResource(module, found));

  // The assembly's own identity is the first one; the common controls'
  // dependency may say "*".
  const std::size_t identity = manifest.find("<assemblyIdentity");
  ASSERT_NE(identity, std::string::npos) << manifest;
  const std::string own = manifest.substr(identity, manifest.find("/>", identity) - identity);
  EXPECT_NE(own.find(std::string("processorArchitecture=\"") + kBuiltFor.manifestName + "\""),
            std::string::npos)
      << own;
  EXPECT_NE(own.find("name=\"Tavirel\""), std::string::npos) << own;
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
}

// The reader itself, on a program whose make-up is known: this test program,
// a console program, and bytes that are no PE image at all.
TEST(PeParser, TellsThisConsoleProgramApartAndRefusesWhatIsNoImage) {
  wchar_t self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::optional<std::string> bytes = ReadFileBytes(std::wstring(self, length));
  ASSERT_TRUE(bytes.has_value());
  const std::optional<PeImage> image = ParsePeImage(*bytes);
  ASSERT_TRUE(image.has_value());
  constexpr std::uint16_t kWindowsConsole = 3;
  EXPECT_EQ(image->subsystem, kWindowsConsole);
  EXPECT_NE(std::find_if(image->importedDlls.begin(), image->importedDlls.end(),
                         [](const std::string& dll) { return Lower(dll) == "kernel32.dll"; }),
            image->importedDlls.end());

  const std::string cases[] = {"", "MZ", bytes->substr(0, 0x40), bytes->substr(0, 0x200),
                               "PE" + bytes->substr(2)};
  for (const std::string& broken : cases) {
    std::string error;
    EXPECT_FALSE(ParsePeImage(broken, &error).has_value()) << broken.size() << " bytes";
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace tavirel::e2e
