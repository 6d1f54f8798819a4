/*
 * Starts a child process with pipes for its output and errors and NUL as its input, and collects
 * both streams on two reader threads while the calling thread polls for exit, a stop request or
 * the deadline. The child is created suspended and put into a kill-on-close job before it runs, so
 * every process it starts belongs to the job too. Ending the job after the child exits closes
 * every remaining writer of the pipes, which lets the readers finish; only then are the threads
 * joined and the exit code read.
 */
#include "platform/win32/process_win32.h"

#include <thread>

#include "platform/win32/command_line.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/wide.h"

namespace tessel::platform::win32 {

namespace {

// This process's environment with `changes` applied, as CreateProcessW
// takes it (sorted by name is not required for a child's block).
std::wstring environment_with(const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
  std::wstring block;
  wchar_t* env = GetEnvironmentStringsW();
  for (const wchar_t* p = env; p && *p; p += wcslen(p) + 1) {
    std::wstring entry = p;
    bool replaced = false;
    for (const auto& [name, value] : changes) {
      // An entry is dropped when its name, compared without case, matches a change. Example: with
      // the change {PATH, X}, "Path=C:\a" is dropped and "PATH=X" is appended below.
      if (_wcsnicmp(entry.c_str(), (name + L"=").c_str(), name.size() + 1) == 0) replaced = true;
    }
    if (!replaced) block += entry + L'\0';
  }
  if (env) FreeEnvironmentStringsW(env);
  for (const auto& [name, value] : changes) block += name + L"=" + value + L'\0';
  // The extra NUL after the last entry's own NUL ends the block.
  block.push_back(L'\0');
  return block;
}

void drain(HANDLE pipe, std::string& into) {
  char buf[65536];
  DWORD n = 0;
  while (::ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0) into.append(buf, n);
}

}  // namespace

SysResult<ChildRun> run_child(const std::wstring& path, const std::vector<std::string>& args,
                              const std::optional<std::string>& cwd, const std::function<bool()>& should_stop,
                              int timeout_ms, const std::vector<std::pair<std::wstring, std::wstring>>& env_changes) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0)) return fail(last_error());
  if (!CreatePipe(&err_read, &err_write, &inherit, 0)) {
    SysError e = last_error();
    CloseHandle(out_read);
    CloseHandle(out_write);
    return fail(std::move(e));
  }
  // The read ends stay with this process; only the write ends and NUL need to be inheritable.
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

  // Only the three standard handles are inherited, never any other of ours.
  HANDLE inherited[3] = {nul, out_write, err_write};
  // This first call only reports the size that a one-entry attribute list needs.
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> list_bytes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
  InitializeProcThreadAttributeList(list, 1, 0, &size);
  UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr, nullptr);

  STARTUPINFOEXW start{};
  start.StartupInfo.cb = sizeof start;
  start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  start.StartupInfo.hStdInput = nul;
  start.StartupInfo.hStdOutput = out_write;
  start.StartupInfo.hStdError = err_write;
  start.lpAttributeList = list;

  std::wstring line = command_line(path, args);
  std::wstring env = environment_with(env_changes);
  std::wstring folder = cwd ? to_wide(*cwd) : std::wstring();
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  PROCESS_INFORMATION pi{};
  // Inheritance must still be switched on; the handle list then limits it to the three standard
  // handles.
  BOOL started = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                                    EXTENDED_STARTUPINFO_PRESENT,
                                env.data(), cwd ? folder.c_str() : nullptr, &start.StartupInfo, &pi);
  DWORD start_error = started ? 0 : GetLastError();
  DeleteProcThreadAttributeList(list);
  // Our copies of the write ends are closed here, so the pipes report their end once the child and
  // its descendants have closed theirs.
  CloseHandle(out_write);
  CloseHandle(err_write);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) {
    CloseHandle(out_read);
    CloseHandle(err_read);
    if (job) CloseHandle(job);
    return fail(error_from_code(static_cast<int>(start_error)));
  }
  if (job) AssignProcessToJobObject(job, pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);

  ChildRun run;
  std::thread out_reader([&] { drain(out_read, run.out); });
  std::thread err_reader([&] { drain(err_read, run.err); });
  // Zero means no deadline. Example: a 5000 ms timeout at tick 1000 gives a deadline of 6000.
  const ULONGLONG deadline = timeout_ms > 0 ? GetTickCount64() + static_cast<ULONGLONG>(timeout_ms) : 0;
  for (;;) {
    // Each pass waits 10 ms, so a stop request or the deadline takes effect within about that
    // time.
    if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) break;
    if ((should_stop && should_stop()) || (deadline && GetTickCount64() >= deadline)) {
      run.killed = true;
      if (job) {
        TerminateJobObject(job, 1);
      } else {
        TerminateProcess(pi.hProcess, 1);
      }
      WaitForSingleObject(pi.hProcess, INFINITE);
      break;
    }
  }
  // The job ends any process the child started, whose copies of the pipes
  // would otherwise keep the readers waiting.
  if (job) {
    TerminateJobObject(job, 1);
    CloseHandle(job);
  }
  out_reader.join();
  err_reader.join();
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(out_read);
  CloseHandle(err_read);
  // A killed child reports -1, whatever exit code it left.
  run.status = run.killed ? -1 : static_cast<int>(code);
  return run;
}

}  // namespace tessel::platform::win32
