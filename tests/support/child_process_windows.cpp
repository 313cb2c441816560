#include "support/child_process_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace test_support {
namespace {

// What the test passes to its child: the role, then the handles' values (standard input, standard
// output, the others), in one environment variable that the child inherits.
constexpr wchar_t CHILD_VARIABLE[] = L"LOOPMIX_TEST_CHILD";

struct ChildSetting {
  std::string role;
  std::vector<HANDLE> handles;  // input, output, then the others
};

ChildSetting& childSetting() {
  static ChildSetting setting = [] {
    ChildSetting read;
    wchar_t text[4096];
    DWORD length = GetEnvironmentVariableW(CHILD_VARIABLE, text, 4096);
    if (length == 0 || length >= 4096) return read;
    std::wistringstream words(std::wstring(text, length));
    std::wstring role;
    words >> role;
    read.role.assign(role.begin(), role.end());
    for (unsigned long long value; words >> value;) {
      read.handles.push_back(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)));
    }
    SetEnvironmentVariableW(CHILD_VARIABLE, nullptr);  // not for the child's own children
    if (read.handles.size() >= 2) {
      SetStdHandle(STD_INPUT_HANDLE, read.handles[0]);
      SetStdHandle(STD_OUTPUT_HANDLE, read.handles[1]);
    }
    return read;
  }();
  return setting;
}

// A copy of handle that a child inherits; null stays null.
HANDLE inheritable(HANDLE handle) {
  if (handle == nullptr) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    ADD_FAILURE() << "cannot pass a handle on: error " << GetLastError();
    return nullptr;
  }
  return copy;
}

std::wstring programFile() {
  wchar_t path[32768];
  DWORD length = GetModuleFileNameW(nullptr, path, 32768);
  return std::wstring(path, length);
}

std::wstring currentTest() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  return std::wstring(name.begin(), name.end());
}

}  // namespace

const std::string& childRole() { return childSetting().role; }

HANDLE childHandle(size_t index) {
  const std::vector<HANDLE>& handles = childSetting().handles;
  return index + 2 < handles.size() ? handles[index + 2] : nullptr;
}

void endChild(unsigned status) {
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), status);
  std::abort();  // not reached
}

ChildProcess::ChildProcess(const ChildOptions& options) {
  if (options.role.empty() || options.role.find_first_of(" \t") != std::string::npos) {
    ADD_FAILURE() << "a child's role is one word: \"" << options.role << "\"";
    return;
  }
  std::vector<HANDLE> passed = {inheritable(options.input), inheritable(options.output)};
  for (HANDLE handle : options.handles) passed.push_back(inheritable(handle));
  std::wostringstream setting;
  setting << std::wstring(options.role.begin(), options.role.end());
  for (HANDLE handle : passed) setting << L' ' << reinterpret_cast<uintptr_t>(handle);
  SetEnvironmentVariableW(CHILD_VARIABLE, setting.str().c_str());

  // The child's own output, its test framework's, goes nowhere; the test's output is the one given.
  SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
  platform::UniqueHandle nowhere(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                             OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = passed[0] != nullptr ? passed[0] : nowhere.get();
  startup.hStdOutput = nowhere.get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring command = L"\"" + programFile() + L"\" --gtest_filter=" + currentTest();
  if (!options.arguments.empty()) command += L" " + options.arguments;
  PROCESS_INFORMATION started = {};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, options.flags, nullptr,
                     nullptr, &startup, &started)) {
    process_.reset(started.hProcess);
    thread_.reset(started.hThread);
    id_ = started.dwProcessId;
  } else {
    ADD_FAILURE() << "cannot start the test's child: error " << GetLastError();
  }
  SetEnvironmentVariableW(CHILD_VARIABLE, nullptr);
  for (HANDLE handle : passed) {
    if (handle != nullptr) CloseHandle(handle);
  }
}

ChildProcess::~ChildProcess() {
  if (!process_.valid()) return;
  if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.get(), 255);
    WaitForSingleObject(process_.get(), PATIENCE_MS);
  }
}

void ChildProcess::resume() {
  if (thread_.valid()) ResumeThread(thread_.get());
}

DWORD ChildProcess::wait() {
  if (!process_.valid()) return 255;
  if (WaitForSingleObject(process_.get(), PATIENCE_MS) == WAIT_TIMEOUT) {
    std::fprintf(stderr, "child %lu still running: killed\n", id_);
    TerminateProcess(process_.get(), 255);
    WaitForSingleObject(process_.get(), PATIENCE_MS);
  }
  DWORD code = 255;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

PipeEnds::PipeEnds() {
  HANDLE ends[2] = {nullptr, nullptr};
  if (!CreatePipe(&ends[0], &ends[1], nullptr, 0)) {
    ADD_FAILURE() << "cannot make a pipe: error " << GetLastError();
  }
  read.reset(ends[0]);
  write.reset(ends[1]);
}

DWORD pipeWaiting(HANDLE pipe) {
  DWORD waiting = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) return 0;
  return waiting;
}

std::string readPipe(HANDLE pipe, size_t count) {
  std::string got;
  ULONGLONG deadline = GetTickCount64() + PATIENCE_MS;
  while (got.size() < count && GetTickCount64() < deadline) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) break;  // the writer went
    if (waiting == 0) {
      Sleep(1);
      continue;
    }
    char buffer[4096];
    DWORD wanted = static_cast<DWORD>(
        std::min<size_t>({count - got.size(), sizeof(buffer), static_cast<size_t>(waiting)}));
    DWORD read = 0;
    if (!ReadFile(pipe, buffer, wanted, &read, nullptr) || read == 0) break;
    got.append(buffer, read);
  }
  return got;
}

bool writePipe(HANDLE pipe, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    if (!WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) ||
        put == 0) {
      return false;
    }
    bytes.remove_prefix(put);
  }
  return true;
}

}  // namespace test_support
