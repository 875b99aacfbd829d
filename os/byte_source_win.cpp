/*
 * Opens a disk file by its UTF-8 path and serves positioned reads from it. OpenFileByteSource
 * turns away folders and devices, takes the size and write time from the open handle, and passes
 * both to a WinFileSource, which then owns the handle. ReadAt checks ranges against that recorded
 * size, while CheckUnchanged asks the system again and compares.
 */
#include <windows.h>

#include "os/byte_source.h"
#include "os/utf8_path.h"
#include "os/win32_win.h"
#include "os/translate.h"

namespace sz {
namespace {

// The file stays open for the life of the source, shared for reading and
// writing by others (so the change check below has something to notice); its
// identity (size and last write time) is taken once, at open.
class WinFileSource final : public ByteSource {
 public:
  WinFileSource(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info)
      : file_(file), size_(SizeOf(info)), written_(info.ftLastWriteTime) {}
  ~WinFileSource() override { ::CloseHandle(file_); }

  static std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301. Widening before the
    // shift keeps the high half.
    return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  }

  std::uint64_t size() const override { return size_; }

  bool ReadAt(std::uint64_t offset, void* dst, std::size_t n,
              std::string* reason) const override {
    if (offset > size_ || n > size_ - offset) {
      *reason = Tr("file is truncated");
      return false;
    }
    auto p = static_cast<char*>(dst);
    while (n > 0) {
      // An OVERLAPPED on a synchronous handle gives a positioned read, like
      // pread: no shared file pointer.
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      // ReadFile counts in a DWORD, so a larger request is split into pieces of at most 1 GiB and
      // the loop fetches the rest.
      const DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
      DWORD got = 0;
      if (!::ReadFile(file_, p, want, &got, &at)) {
        const DWORD error = ::GetLastError();
        // With an OVERLAPPED, reading at the end of the file fails with this code instead of
        // succeeding with zero bytes; both cases join below.
        if (error != ERROR_HANDLE_EOF) {
          *reason = Win32ErrorText(error);
          return false;
        }
        got = 0;
      }
      if (got == 0) {  // shorter than it was at open
        *reason = Tr("the file has changed since it was opened");
        return false;
      }
      p += got;
      offset += got;
      n -= got;
    }
    return true;
  }

  // ReadAt doesn't call this, so a rewrite that keeps the length goes unnoticed until a caller
  // asks here.
  bool CheckUnchanged(std::string* reason) const override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file_, &info)) {
      *reason = Win32ErrorText(::GetLastError());
      return false;
    }
    if (SizeOf(info) != size_ || ::CompareFileTime(&info.ftLastWriteTime, &written_) != 0) {
      *reason = Tr("the file has changed since it was opened");
      return false;
    }
    return true;
  }

 private:
  HANDLE file_;
  std::uint64_t size_;
  FILETIME written_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileByteSource(const std::string& path, Error* err) {
  const std::wstring wide = Utf16FromUtf8(path);
  // CreateFileW without backup semantics refuses a folder with a plain access error, hence the
  // earlier test. A failed lookup falls through, leaving CreateFileW to supply the reason.
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Fail(err, "read", path, Tr("is a folder"), ErrorCode::kBadData);
    return nullptr;
  }
  if (NamesDevice(path)) {
    Fail(err, "read", path, Tr("not a regular file"), ErrorCode::kBadData);
    return nullptr;
  }
  HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    FailWin32(err, "read", path, ::GetLastError());
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) {
    // The error is taken before CloseHandle, which could replace it.
    FailWin32(err, "read", path, ::GetLastError());
    ::CloseHandle(file);
    return nullptr;
  }
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    Fail(err, "read", path, Tr("not a regular file"), ErrorCode::kBadData);
    ::CloseHandle(file);
    return nullptr;
  }
  return std::make_unique<WinFileSource>(file, info);
}

}  // namespace sz
