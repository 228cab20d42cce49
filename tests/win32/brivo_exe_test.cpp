/*
 * Checks the built brivo.exe from outside: its embedded icon and manifest, its version strings and
 * one real run. The resource tests share a fixture that maps the file as data, the version test
 * goes through the version API, and the last test starts the process, looks for its window, closes
 * it and reads the exit code. The executable has to lie in the folder of the test program.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "win32_test_support.h"
#include "win32_window.h"

namespace {

std::wstring brivoExe() { return programFolder() + L"brivo.exe"; }

#pragma pack(push, 2)
struct IconGroupHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
// Packing to 2 bytes keeps the layout of the icon resource: an entry takes 14 bytes, where default
// alignment would pad it to 16 and shift each entry after the first.
struct IconGroupEntry {
  BYTE width;  // 0 for 256
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bitsPerPixel;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

class BrivoExeResources : public testing::Test {
 protected:
  void SetUp() override {
    // Loaded as data, the file gives access to its resources without running any of its code.
    module_ = LoadLibraryExW(brivoExe().c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << "brivo.exe beside the tests";
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp has failed, and then there is no module to
    // free.
    if (module_) FreeLibrary(module_);
  }

  // Gives the bytes of a resource, or empty text when it is not found. The bytes are copied, so
  // the result does not depend on the module staying loaded.
  std::string resource(const wchar_t* type, int id) {
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
    if (!found) return {};
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
    return std::string(data, SizeofResource(module_, found));
  }

  HMODULE module_ = nullptr;
};

// The path names one language and code page block, so a string stored under another one counts as
// missing. The value found points into the block and is copied before it is returned.
std::wstring versionString(const std::vector<BYTE>& block, const wchar_t* name) {
  wchar_t* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
    return L"(missing)";
  return std::wstring(value);
}

}  // namespace

TEST_F(BrivoExeResources, IconGroupHoldsTheSevenSizesIn32BitColour) {
  const std::string group = resource(RT_GROUP_ICON, kAppIconId);
  ASSERT_GE(group.size(), sizeof(IconGroupHeader));
  const auto* header = reinterpret_cast<const IconGroupHeader*>(group.data());
  // The exact size is asserted before the entries are read from the raw bytes, so the count in the
  // header cannot lead the loop past the end. Seven entries take 6 + 7 * 14 = 104 bytes.
  ASSERT_EQ(group.size(), sizeof(IconGroupHeader) + header->count * sizeof(IconGroupEntry));
  const auto* entries = reinterpret_cast<const IconGroupEntry*>(header + 1);
  std::vector<int> sizes;
  for (int i = 0; i < header->count; ++i) {
    sizes.push_back(entries[i].width == 0 ? 256 : entries[i].width);
    EXPECT_EQ(entries[i].height, entries[i].width);
    EXPECT_EQ(entries[i].bitsPerPixel, 32);
    EXPECT_FALSE(resource(RT_ICON, entries[i].id).empty());
  }
  // The order within the group counts as well as the sizes.
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

TEST_F(BrivoExeResources, ManifestAsksForInvokerLevelPerMonitorDpiAndWindows10) {
  const std::string manifest = resource(RT_MANIFEST, 1);
  ASSERT_FALSE(manifest.empty()) << "no manifest under RT_MANIFEST 1";
  // The manifest is searched as text and not parsed, so the quotes and spacing of these attributes
  // matter.
  EXPECT_NE(manifest.find(R"(level="asInvoker")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(uiAccess="false")"), std::string::npos);
  EXPECT_NE(manifest.find(">PerMonitorV2<"), std::string::npos);
  EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
}

TEST(BrivoExeVersion, NamesTheProductAndTheFile) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(brivoExe().c_str(), &ignored);
  // A size of zero means that no version information could be read, so the test stops before it
  // queries an empty block.
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(brivoExe().c_str(), 0, size, block.data()));
  EXPECT_EQ(versionString(block, L"CompanyName"), L"Brivo");
  EXPECT_EQ(versionString(block, L"FileDescription"), L"Brivo");
  EXPECT_EQ(versionString(block, L"ProductName"), L"Brivo");
  EXPECT_EQ(versionString(block, L"InternalName"), L"brivo");
  EXPECT_EQ(versionString(block, L"OriginalFilename"), L"brivo.exe");
}

namespace {

struct FoundWindow {
  DWORD process;
  HWND window = nullptr;
};

// Called by EnumWindows for one top-level window after another. Process, class, title and
// visibility must agree, so a hidden window is passed over until a later round finds it shown.
// Returning FALSE ends the enumeration at the match.
BOOL CALLBACK findVisibleBrivo(HWND window, LPARAM lparam) {
  auto* found = reinterpret_cast<FoundWindow*>(lparam);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t className[64] = {};
  wchar_t title[64] = {};
  GetClassNameW(window, className, 64);
  GetWindowTextW(window, title, 64);
  if (owner == found->process && std::wstring(className) == kWindowClassName &&
      std::wstring(title) == L"Brivo" && IsWindowVisible(window)) {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

TEST(BrivoExe, OpensItsVisibleWindowAndExitsWithZeroWhenItIsClosed) {
  // The path is quoted because a folder name may contain spaces. The string is not const because
  // CreateProcessW may write to the command line it is given.
  std::wstring commandLine = L"\"" + brivoExe() + L"\" --flag";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));

  FoundWindow found{process.dwProcessId};
  // The window appears some time after the process starts, so the search is repeated about every
  // 25 ms for up to 30 seconds.
  const ULONGLONG deadline = GetTickCount64() + 30000;
  while (!found.window && GetTickCount64() < deadline) {
    // Wakes early when the program ends, which it should not before its window is closed.
    if (WaitForSingleObject(process.hProcess, 25) == WAIT_OBJECT_0) break;
    EnumWindows(findVisibleBrivo, reinterpret_cast<LPARAM>(&found));
  }
  ASSERT_NE(found.window, nullptr) << "no visible Brivo window";

  // Posting returns at once, without waiting for the other process to handle the message; the wait
  // below covers the shutdown.
  PostMessageW(found.window, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  // Starts at a value other than zero, so a failed query is not taken for a clean exit.
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}
