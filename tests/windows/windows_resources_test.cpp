// The programs' resources as Windows reads them from the files: the icon at
// each size Windows shows, in 32-bit colour, and the version information
// with the licence's copyright line.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "front/win32/resource_ids.h"
#include "tests/test_files.h"
#include "tests/windows/windows_support.h"

namespace {

using namespace testing_support;

// One entry of an icon group resource (GRPICONDIRENTRY), packed as stored.
#pragma pack(push, 2)
struct GroupIconEntry {
  BYTE Width;  // 0 for 256
  BYTE Height;
  BYTE ColourCount;
  BYTE Reserved;
  WORD Planes;
  WORD BitCount;
  DWORD BytesInResource;
  WORD Id;
};
#pragma pack(pop)

// Maps a program as data for its resources alone, so none of its code runs. The object owns the
// module: pointers got from its resources hold only while it lives. A failed load leaves Module()
// null, which the caller has to check.
class ProgramFile {
 public:
  explicit ProgramFile(const char* path)
      : module_(::LoadLibraryExW(Wide(path).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ProgramFile() {
    if (module_ != nullptr) ::FreeLibrary(module_);
  }
  // A copy would free the same module a second time.
  ProgramFile(const ProgramFile&) = delete;
  ProgramFile& operator=(const ProgramFile&) = delete;
  HMODULE Module() const { return module_; }

 private:
  HMODULE module_;
};

TEST(ProgramIcon, Has16To256PixelImagesIn32BitColourThatLoad) {
  const ProgramFile program(PELLORIN_EXE);
  ASSERT_NE(program.Module(), nullptr) << PELLORIN_EXE;
  const HRSRC group =
      ::FindResourceW(program.Module(), MAKEINTRESOURCEW(IDI_PELLORIN), RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  const auto* directory =
      static_cast<const BYTE*>(::LockResource(::LoadResource(program.Module(), group)));
  ASSERT_NE(directory, nullptr);
  // The group opens with three WORDs, the last of them the image count: hence the count at byte 4
  // and the first entry at byte 6.
  const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
  const auto* entries = reinterpret_cast<const GroupIconEntry*>(directory + 6);

  const int sizes[] = {16, 32, 48, 256};
  // Stops the test on a mismatch, since the loop indexes sizes by the group's own count. The
  // entries must also be stored in this order.
  ASSERT_EQ(count, std::size(sizes));
  for (WORD at = 0; at < count; ++at) {
    const int size = sizes[at];
    // A BYTE cannot hold 256, so 256 % 256 gives the stored 0, while 48 stays 48.
    EXPECT_EQ(entries[at].Width, size % 256) << size;
    EXPECT_EQ(entries[at].Height, size % 256) << size;
    EXPECT_EQ(entries[at].BitCount, 32) << size;

    // The system picks that image for that size and makes a 32-bit icon of
    // it (the 256-pixel one from its PNG).
    const auto icon = static_cast<HICON>(
        ::LoadImageW(program.Module(), MAKEINTRESOURCEW(IDI_PELLORIN), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    // GetIconInfo makes two new bitmaps, which the caller must delete apart from the icon.
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon, &info)) << size;
    BITMAP colour{};
    EXPECT_EQ(::GetObjectW(info.hbmColor, sizeof colour, &colour), static_cast<int>(sizeof colour));
    EXPECT_EQ(colour.bmWidth, size);
    EXPECT_EQ(colour.bmHeight, size);
    EXPECT_EQ(colour.bmBitsPixel, 32) << size;
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);
  }
}

// Failures come back as text in parentheses, so a failed comparison shows what was lacking.
std::wstring VersionValue(const char* program, const wchar_t* name) {
  const std::wstring path = Wide(program);
  DWORD ignored = 0;
  // The size is 0 on failure, which leaves data empty and skips the read.
  std::string data(::GetFileVersionInfoSizeW(path.c_str(), &ignored), '\0');
  if (data.empty() ||
      !::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(data.size()), data.data())) {
    return L"(no version information)";
  }
  void* value = nullptr;
  UINT length = 0;
  // Only this one string table is searched; a value kept under another counts as absent.
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!::VerQueryValueW(data.data(), key.c_str(), &value, &length) || length == 0) {
    return L"(no " + std::wstring(name) + L")";
  }
  // value points into data, so the text is copied into the result before data goes.
  return static_cast<const wchar_t*>(value);
}

// The copyright line of LICENSE, as "Copyright (c) YEAR HOLDER".
std::wstring LicenceCopyright() {
  const std::string licence = ReadText(PELLORIN_LICENSE);
  const std::size_t start = licence.find("Copyright");
  if (start == std::string::npos) return L"(LICENSE has no copyright line)";
  // With no line break after it, find gives npos and substr stops at the end of the text.
  return Wide(licence.substr(start, licence.find('\n', start) - start));
}

TEST(VersionInformation, GivesTheLicencesCopyrightInBothPrograms) {
  for (const char* program : {PELLORIN_EXE, PELLORIN_CLI_EXE}) {
    EXPECT_EQ(VersionValue(program, L"LegalCopyright"), LicenceCopyright()) << program;
    EXPECT_EQ(VersionValue(program, L"ProductName"), L"Pellorin") << program;
  }
}

}  // namespace
