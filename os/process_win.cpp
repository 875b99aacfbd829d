#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "os/process.h"
#include "os/stop.h"
#include "os/win32_win.h"
#include "os/translate.h"

namespace sz {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && !IsSeparator(folder.back())) folder += L'\\';
  return folder;
}

// A name holding a folder or a drive is not searched for.
bool HasFolder(std::wstring_view name) {
  return name.find_first_of(L"\\/:") != std::wstring_view::npos;
}

// CreateProcess's own rule: a name without an extension means "<name>.exe".
std::wstring WithDefaultExtension(std::wstring name, bool executable) {
  const std::size_t slash = name.find_last_of(L"\\/:");
  const std::size_t dot = name.rfind(L'.');
  if (executable && (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)))
    name += L".exe";
  return name;
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A system folder by one of the calls that report one (size first, then
// the text), with a separator at its end; "" when the call fails.
template <typename Call>
std::wstring SystemFolder(Call call) {
  const UINT n = call(nullptr, 0);
  if (n == 0) return std::wstring();
  std::wstring folder(n, L'\0');
  folder.resize(call(folder.data(), n));
  return WithBackslash(folder);
}

std::wstring CurrentFolder() {
  return SystemFolder([](wchar_t* buffer, UINT size) {
    return static_cast<UINT>(::GetCurrentDirectoryW(size, buffer));
  });
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  full.resize(::GetFullPathNameW(path.c_str(), n, full.data(), nullptr));
  return full;
}

// 100-nanosecond ticks since 1601 as nanoseconds since 1970.
std::int64_t UnixNanoseconds(LARGE_INTEGER ticks) {
  constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
  return (ticks.QuadPart - kTicksFrom1601To1970) * 100;
}

// A handle the child inherits: the null device for reading or writing.
HANDLE OpenNullDevice(DWORD access) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
}

void CloseIfOpen(HANDLE handle) {
  if (handle && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

// Reads until the pipe's last writer is gone, keeping at most
// kMaxCapturedOutput bytes.
void Drain(HANDLE pipe, std::string* out) {
  char buf[4096];
  DWORD n = 0;
  while (::ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0) {
    const std::size_t room = kMaxCapturedOutput - std::min(out->size(), kMaxCapturedOutput);
    out->append(buf, std::min<std::size_t>(room, n));
  }
}

// Drains a pipe on a thread of its own, so the caller can wait for the
// process with a time limit meanwhile.
struct DrainJob {
  HANDLE pipe;
  std::string output;
};

DWORD WINAPI DrainThread(void* param) {
  auto job = static_cast<DrainJob*>(param);
  Drain(job->pipe, &job->output);
  return 0;
}

using Clock = std::chrono::steady_clock;

// How a wait ended.
enum class Waited { kReady, kTimeLimit, kStop, kFailed };

// Waits for `handle` until `deadline` (none: no limit), or until a stop is
// requested when `stop` is not null, calling `while_waiting` about every
// 50 ms when there is one.
Waited WaitWithin(HANDLE handle, const std::optional<Clock::time_point>& deadline, HANDLE stop,
                  const std::function<void()>& while_waiting) {
  const HANDLE handles[2] = {handle, stop};
  for (;;) {
    if (stop && StopRequested()) return Waited::kStop;
    DWORD ms = INFINITE;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return Waited::kTimeLimit;
      ms = static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
    }
    if (while_waiting) ms = std::min<DWORD>(ms, 50);
    const DWORD waited = ::WaitForMultipleObjects(stop ? 2 : 1, handles, FALSE, ms);
    if (waited == WAIT_OBJECT_0) return Waited::kReady;
    if (waited == WAIT_OBJECT_0 + 1) continue;  // the loop's first line decides
    if (waited != WAIT_TIMEOUT) return Waited::kFailed;
    if (while_waiting) while_waiting();
  }
}

ProcessResult Failure(std::string text, ErrorCode code) {
  ProcessResult result;
  result.failure = std::move(text);
  result.failure_code = code;
  return result;
}

}  // namespace

std::string ThisProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? "" : Utf8FromUtf16(path.substr(0, slash + 1));
}

std::string UserWorkFolder() {
  const DWORD size = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (size == 0) return "";
  std::wstring folder(size, L'\0');
  folder.resize(::GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), size));
  if (folder.empty()) return "";
  return Utf8FromUtf16(WithBackslash(folder) + L"Skinwright Zorb\\");
}

std::string UserPicturesFolder() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return "";
  return Utf8FromUtf16(folder);
}

bool CanWriteInFolder(const std::string& folder) {
  // A file of our own, made new and gone when closed. GetTempFileNameW is no
  // proof: Wine answers it with a name and makes no file, so a read-only
  // folder passed for writable.
  const std::wstring base = WithBackslash(Utf16FromUtf8(folder)) + L".skinwright-probe-" +
                            std::to_wstring(::GetCurrentProcessId()) + L"-";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring probe = base + std::to_wstring(::GetTickCount64()) + L"-" +
                               std::to_wstring(attempt);
    HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_FLAG_DELETE_ON_CLOSE,
                             nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
      return true;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return false;
}

// CreateProcess's search, with the caller's program folder in the place of
// the folder of the program that starts it and the child's working folder
// next: the program folder, the working folder, the current folder, the
// system folder, the 16-bit system folder, the Windows folder, then PATH.
std::string FindProgram(const std::string& name, const std::string& program_folder,
                        const std::string& working_folder, bool executable) {
  if (name.empty()) return "";
  const std::wstring wide_name = WithDefaultExtension(Utf16FromUtf8(name), executable);
  if (HasFolder(wide_name)) return IsFile(wide_name) ? Utf8FromUtf16(wide_name) : "";

  std::vector<std::wstring> folders;
  folders.push_back(
      WithBackslash(Utf16FromUtf8(program_folder.empty() ? ThisProgramFolder() : program_folder)));
  if (!working_folder.empty()) folders.push_back(WithBackslash(Utf16FromUtf8(working_folder)));
  folders.push_back(CurrentFolder());
  folders.push_back(SystemFolder(::GetSystemDirectoryW));
  const std::wstring windows = SystemFolder(::GetWindowsDirectoryW);
  if (!windows.empty()) folders.push_back(windows + L"System\\");
  folders.push_back(windows);
  const DWORD path_size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(path_size, L'\0');
  path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), path_size));
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring entry = path.substr(start, end - start);
    // Entries may be quoted to hold a ';'; empty ones mean nothing.
    if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"')
      entry = entry.substr(1, entry.size() - 2);
    if (!entry.empty()) folders.push_back(WithBackslash(entry));
    start = end + 1;
  }
  for (const std::wstring& folder : folders) {
    if (folder.empty()) continue;
    if (IsFile(folder + wide_name)) return Utf8FromUtf16(folder + wide_name);
  }
  return "";
}

bool IsHiddenOrSystemFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Utf16FromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

bool StampFile(const std::string& path, FileStamp* stamp) {
  HANDLE file = ::CreateFileW(Utf16FromUtf8(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO times;
  const bool ok = ::GetFileInformationByHandle(file, &info) &&
                  ::GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times) &&
                  !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  ::CloseHandle(file);
  if (!ok) return false;
  stamp->device = info.dwVolumeSerialNumber;
  stamp->file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp->modified_ns = UnixNanoseconds(times.LastWriteTime);
  stamp->changed_ns = UnixNanoseconds(times.ChangeTime);
  stamp->size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return true;
}

ProcessResult RunProcess(const ProcessRequest& request) {
  std::vector<std::string> words = SplitCommandLine(request.command_line);
  if (words.empty() || words[0].empty())
    return Failure(Tr("the command line names no program"), ErrorCode::kOther);
  const std::string path = FindProgram(words[0], request.program_folder, request.working_folder);
  if (path.empty()) {
    // A file of that name that cannot be run is a different fault from a
    // missing one.
    if (!FindProgram(words[0], request.program_folder, request.working_folder, false).empty())
      return Failure(Tr("is not executable"), ErrorCode::kPermission);
    return Failure(Tr("no such program"), ErrorCode::kNotFound);
  }
  // Named in full, so the child's working folder can't change which file runs.
  const std::wstring program = FullPath(Utf16FromUtf8(path));

  std::wstring folder;
  if (!request.working_folder.empty()) {
    folder = Utf16FromUtf8(request.working_folder);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      const DWORD error =
          attributes == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : ERROR_DIRECTORY;
      return Failure(Tr("working folder '{1}': {2}", {request.working_folder, Win32ErrorText(error)}),
                     ErrorCodeFromWin32(error));
    }
  }

  // Only these handles are inheritable while the child is created: standard
  // input from the null device, output to our pipe or to the null device.
  HANDLE input = OpenNullDevice(GENERIC_READ);
  HANDLE output_read = nullptr;
  HANDLE output_write = nullptr;
  if (request.capture_output) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    if (::CreatePipe(&output_read, &output_write, &inherit, 0))
      ::SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
  } else {
    output_write = OpenNullDevice(GENERIC_WRITE);
  }
  if (input == INVALID_HANDLE_VALUE || !output_write || output_write == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    CloseIfOpen(input);
    CloseIfOpen(output_read);
    CloseIfOpen(output_write);
    return Failure(Win32ErrorText(error), ErrorCodeFromWin32(error));
  }

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = input;
  startup.hStdOutput = output_write;
  startup.hStdError = output_write;
  PROCESS_INFORMATION process = {};
  // The child parses its own command line: it gets ours as it stands.
  std::wstring line = Utf16FromUtf8(request.command_line);
  // Started suspended and put in a job of its own before it runs, so that
  // everything it starts can be stopped with it; the job's last handle
  // going (ours, or our process ending) ends whatever is left in it.
  const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  const bool created = ::CreateProcessW(
      program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
      nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  const DWORD create_error = ::GetLastError();
  // Our copies of the child's ends go, so the pipe ends when the child does.
  ::CloseHandle(input);
  ::CloseHandle(output_write);
  if (!created) {
    CloseIfOpen(output_read);
    CloseIfOpen(job);
    return Failure(Win32ErrorText(create_error), ErrorCodeFromWin32(create_error));
  }
  // Without a job (a system that refuses one) only the child itself can be
  // stopped.
  const bool in_job = job && ::AssignProcessToJobObject(job, process.hProcess);
  ::ResumeThread(process.hThread);

  ProcessResult result;
  result.started = true;
  DrainJob drain = {output_read, {}};
  const HANDLE reader =
      output_read ? ::CreateThread(nullptr, 0, DrainThread, &drain, 0, nullptr) : nullptr;
  if (output_read && !reader) Drain(output_read, &drain.output);  // no limit then
  std::optional<Clock::time_point> deadline;
  if (request.time_limit.count() > 0) deadline = Clock::now() + request.time_limit;
  const HANDLE stop = request.stoppable ? reinterpret_cast<HANDLE>(StopWakeHandle()) : nullptr;
  const auto end_job = [&] {
    if (in_job) ::TerminateJobObject(job, 1);
    else ::TerminateProcess(process.hProcess, 1);
  };
  Waited waited = WaitWithin(process.hProcess, deadline, stop, request.while_waiting);
  if (waited == Waited::kTimeLimit || waited == Waited::kStop) {
    end_job();
    result.timed_out = waited == Waited::kTimeLimit;
    result.stopped = waited == Waited::kStop;
    waited = ::WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 ? Waited::kReady
                                                                                 : Waited::kFailed;
  }
  DWORD exit_code = 0;
  if (waited == Waited::kReady && ::GetExitCodeProcess(process.hProcess, &exit_code)) {
    result.exit_code = static_cast<int>(exit_code);
  } else {
    result.failure = Tr("couldn't wait for it: {1}", {Win32ErrorText(::GetLastError())});
  }
  if (reader) {
    // The pipe ends when the last process holding it does. A grandchild
    // can hold it after the program ended: it gets what is left of the
    // time limit (and no more than a stop allows), then the job is ended,
    // and a holder outside the job has the read cancelled under it.
    const Waited read = WaitWithin(reader, deadline, stop, request.while_waiting);
    if (read != Waited::kReady) {
      end_job();
      if (read == Waited::kTimeLimit) result.timed_out = true;
      if (read == Waited::kStop) result.stopped = true;
      if (::WaitForSingleObject(reader, 2000) != WAIT_OBJECT_0) {
        ::CancelSynchronousIo(reader);
        ::WaitForSingleObject(reader, INFINITE);
      }
    }
    ::CloseHandle(reader);
  }
  result.output = WithoutCarriageReturns(drain.output);
  CloseIfOpen(output_read);
  CloseIfOpen(job);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return result;
}

}  // namespace sz
