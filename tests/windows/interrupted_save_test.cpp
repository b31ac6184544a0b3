// Ctrl+C during a save removes the temporary and leaves the pet file whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "tests/test_files.h"
#include "tests/windows/windows_support.h"

namespace {

using namespace testing_support;

TEST(InterruptedSave, CtrlCRemovesTheTemporaryAndLeavesThePet) {
  TempDir dir;
  const std::string path = dir.File("Whiskers.pet");
  WriteFile(path, ReadFile(Fixture("runaway.pet")));

  std::wstring command = L"\"" + Wide(PELLORIN_PROBE) + L"\" \"" + Wide(path) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // A console of its own, so that its Ctrl+C reaches no one else.
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                               nullptr, nullptr, &startup, &process));
  ASSERT_EQ(::WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);

  // Ended by the system's handler for Ctrl+C, which Windows gives this
  // status and Wine 0; the probe itself ends with 2 or 3, or a crash's code.
  EXPECT_TRUE(status == static_cast<DWORD>(STATUS_CONTROL_C_EXIT) || status == 0) << status;
  EXPECT_EQ(ReadFile(path), ReadFile(Fixture("runaway.pet")));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

}  // namespace
