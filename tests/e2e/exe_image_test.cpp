// Tavirel.exe as it ships: a 32-bit Windows GUI program that needs nothing
// but Windows' own DLLs.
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

TEST_F(ExeImage, IsA32BitX86GuiProgram) {
  constexpr std::uint16_t kI386 = 0x014C;
  constexpr std::uint16_t kPe32 = 0x010B;
  constexpr std::uint16_t kWindowsGui = 2;
  constexpr std::uint16_t kExecutable = 0x0002;
  constexpr std::uint16_t kDll = 0x2000;
  EXPECT_EQ(image_->machine, kI386);
  EXPECT_EQ(image_->optionalMagic, kPe32);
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
