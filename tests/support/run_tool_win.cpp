#include <windows.h>

#include "os/process.h"
#include "os/win32_win.h"
#include "tests/support/test_kit.h"

namespace sz::test {
namespace {

// One argument quoted so that the C runtime's splitting gives it back as it
// is: backslashes double only before a quote, quotes are escaped.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(2 * slashes, L'\\');
  return out + L"\"";
}

HANDLE CreateInheritable(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(Utf16FromUtf8(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                const std::string& folder) {
  ToolRun run;
  // The two streams go to files of our own, read back once the child ended:
  // no pipe can fill up and block it.
  TempFolder streams;
  const std::string out_path = streams / "stdout", err_path = streams / "stderr";
  std::wstring line = Quoted(Utf16FromUtf8(program));
  for (const std::string& arg : args) line += L" " + Quoted(Utf16FromUtf8(arg));

  HANDLE input = CreateInheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = CreateInheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = CreateInheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  // The program is named in full, so the child's folder can't change which
  // file runs.
  wchar_t full[MAX_PATH * 4];
  const std::wstring wide_program = Utf16FromUtf8(program);
  ::GetFullPathNameW(wide_program.c_str(), MAX_PATH * 4, full, nullptr);
  const std::wstring wide_folder = Utf16FromUtf8(folder);
  const bool created = ::CreateProcessW(full, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr,
                                        folder.empty() ? nullptr : wide_folder.c_str(),
                                        &startup, &process);
  const DWORD error = ::GetLastError();
  ::CloseHandle(input);
  ::CloseHandle(out);
  ::CloseHandle(err);
  if (!created) {
    run.err = "couldn't start " + program + ": " + Win32ErrorText(error);
    return run;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (::GetExitCodeProcess(process.hProcess, &code)) run.exit_code = static_cast<int>(code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  run.out = WithoutCarriageReturns(ReadText(out_path));
  run.err = WithoutCarriageReturns(ReadText(err_path));
  return run;
}

}  // namespace sz::test
