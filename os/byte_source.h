// Random access to the bytes of a picture, from memory or from an open file.
//
// A file source keeps its file open for as long as it lives and remembers the
// file's identity (size and modification time) from the moment it was opened,
// so a later read can tell that the file was changed underneath it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "os/error.h"

namespace sz {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Size in bytes, as it was when the source was opened.
  virtual std::uint64_t size() const = 0;

  // Reads exactly `n` bytes at `offset` into `dst`. On failure returns false
  // with a bare reason ("file is truncated", "the file has changed since it
  // was opened", an I/O error text).
  virtual bool ReadAt(std::uint64_t offset, void* dst, std::size_t n,
                      std::string* reason) const = 0;

  // False with a reason when the underlying file is no longer the one that
  // was opened. Memory sources never change.
  virtual bool CheckUnchanged(std::string* /*reason*/) const { return true; }
};

// A view of bytes owned by the caller, who keeps them alive and unchanged.
class MemoryByteSource final : public ByteSource {
 public:
  MemoryByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, void* dst, std::size_t n,
              std::string* reason) const override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Opens `path` for reading (platform file). Returns null with *err filled
// (verb "read"; "no such file", "is a folder", ...) when it can't.
std::unique_ptr<ByteSource> OpenFileByteSource(const std::string& path, Error* err);

// Reads sequentially from a source through a small buffer: the decoders'
// input streams use this so a file is read in large chunks, never whole.
class ByteCursor {
 public:
  explicit ByteCursor(const ByteSource& src, std::uint64_t start = 0,
                      std::size_t buffer_size = 64 * 1024);
  // Next chunk of up to buffer_size bytes; empty (size 0) at the end of the
  // source. False with a reason on a read error. The chunk is the cursor's
  // own copy, valid until the next call, and may be changed by the caller.
  bool Next(std::uint8_t** data, std::size_t* size, std::string* reason);
  bool Next(const std::uint8_t** data, std::size_t* size, std::string* reason) {
    std::uint8_t* d;
    const bool ok = Next(&d, size, reason);
    *data = d;
    return ok;
  }
  std::uint64_t position() const { return pos_; }
  void Seek(std::uint64_t pos) { pos_ = pos; }

 private:
  const ByteSource& src_;
  std::uint64_t pos_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffer_size_;
};

}  // namespace sz
