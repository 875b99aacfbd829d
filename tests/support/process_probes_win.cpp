#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <iostream>

#include "os/win32_win.h"
#include "tests/support/test_kit.h"

namespace sz::test {

std::string WrittenToOurStreams(const std::function<void()>& run) {
  TempFolder folder;
  const std::string path = folder / "streams";
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // The C runtime's _dup2 on descriptors 1 and 2 also sets the process's
  // standard handles, which is what a child would be given.
  const int file = ::_wopen(Utf16FromUtf8(path).c_str(),
                            _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
  const int saved_out = ::_dup(1);
  const int saved_err = ::_dup(2);
  if (file < 0 || saved_out < 0 || saved_err < 0 || ::_dup2(file, 1) != 0 || ::_dup2(file, 2) != 0) {
    ADD_FAILURE() << "couldn't send our streams to " << path;
    return "";
  }
  ::_close(file);
  run();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::_dup2(saved_out, 1);
  ::_dup2(saved_err, 2);
  ::_close(saved_out);
  ::_close(saved_err);
  return ReadText(path);
}

bool ProcessEnds(long pid, std::chrono::milliseconds cap) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  // No such process: it has ended and nothing holds it any more.
  if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  const DWORD waited = ::WaitForSingleObject(process, static_cast<DWORD>(cap.count()));
  ::CloseHandle(process);
  return waited == WAIT_OBJECT_0;
}

}  // namespace sz::test
