// The PNG reader of a build made without libpng: every PNG is refused with
// a reason that says so.
#include "pictures/png_read.h"
#include "os/translate.h"

namespace sz {

bool ReadPngInfo(const ByteSource&, PngInfo*, std::string* reason) {
  *reason = Tr("this build of the program reads no PNG pictures (it was made without libpng)");
  return false;
}

bool DecodePngFrom(const ByteSource& src, const DecodeWindow&, RowSink&, std::string* reason) {
  return ReadPngInfo(src, nullptr, reason);
}

}  // namespace sz
