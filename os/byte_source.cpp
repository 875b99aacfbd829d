/*
 * Bounds-checked reads from memory, and a cursor that asks its source only for bytes that remain,
 * so the end arrives as an empty chunk.
 */
#include "os/byte_source.h"
#include "os/translate.h"

#include <cstring>

namespace sz {

bool MemoryByteSource::ReadAt(std::uint64_t offset, void* dst, std::size_t n,
                              std::string* reason) const {
  // Comparing with the remainder avoids overflow in offset + n: size 10, offset 8 leaves 2, so n =
  // 3 fails.
  if (offset > size_ || n > size_ - offset) {
    *reason = Tr("file is truncated");
    return false;
  }
  if (n) std::memcpy(dst, data_ + offset, n);
  return true;
}

ByteCursor::ByteCursor(const ByteSource& src, std::uint64_t start, std::size_t buffer_size)
    : src_(src), pos_(start), buffer_size_(buffer_size) {}

bool ByteCursor::Next(std::uint8_t** data, std::size_t* size, std::string* reason) {
  const std::uint64_t total = src_.size();
  // Seek accepts positions beyond the end; these count as nothing left.
  const std::uint64_t left = pos_ < total ? total - pos_ : 0;
  const std::size_t n = left < buffer_size_ ? static_cast<std::size_t>(left) : buffer_size_;
  *data = nullptr;
  *size = 0;
  if (n == 0) return true;
  if (!buffer_) buffer_.reset(new std::uint8_t[buffer_size_]);
  if (!src_.ReadAt(pos_, buffer_.get(), n, reason)) return false;
  pos_ += n;
  *data = buffer_.get();
  *size = n;
  return true;
}

}  // namespace sz
