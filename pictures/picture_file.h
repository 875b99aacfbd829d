// Picture files (BMP, JPEG, GIF, PNG) as the editor imports them.
//
// Opening a picture reads only its header. Pixels are decoded on demand, and
// a caller that needs just the top-left corner asks for just that: the
// decoders then read no more of the file than the corner needs. The file stays
// open for as long as the picture lives, so the whole picture can still be
// decoded later (for instance to save it, a band of rows at a time), and a
// file that was changed since it was opened is reported, never decoded into a
// wrong picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "os/byte_source.h"
#include "os/error.h"
#include "raster/image.h"
#include "raster/row_bands.h"

namespace sz {

enum class PictureKind { kBmp, kJpeg, kGif, kPng };

// Largest picture accepted, in either direction and in total. Anything larger
// is refused before a single pixel buffer is allocated.
constexpr int kMaxPictureSide = 65535;
constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 30;
// How a decoder's reason begins, in English, when the decode would need more
// memory than the decoder may take (a JPEG's budget, an interlaced PNG's in
// bands): such a failure is kTooLarge.
inline constexpr char kTooLargeToOpen[] = "picture is too large to open";
// That reason with the picture's size, in the user's language.
std::string TooLargeToOpen(std::uint64_t width, std::uint64_t height);
// Whether `reason` is one that TooLargeToOpen made.
bool IsTooLargeToOpen(const std::string& reason);
// What one decode may keep beyond the band it hands on: a multi-scan JPEG's
// coefficients, an interlaced PNG's even rows, a quarter-turned JPEG's
// upright picture. One that needs more fails with kTooLargeToOpen.
inline constexpr std::uint64_t kDecodeMemoryBudget = std::uint64_t{192} * 1024 * 1024;

class PictureFile {
 public:
  virtual ~PictureFile() = default;

  // Opens `path` and checks its header: kind (by content, not by name),
  // dimensions within the limits above. Errors name the file and the reason
  // ("Couldn't read 'x.jpg': not a BMP, JPEG, GIF or PNG picture").
  static std::shared_ptr<const PictureFile> Open(const std::string& path, Error* err);
  // The same over bytes from elsewhere (memory, for instance); `path` only
  // names the picture in errors.
  static std::shared_ptr<const PictureFile> Open(std::unique_ptr<ByteSource> src,
                                                 const std::string& path, Error* err);

  virtual PictureKind kind() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  const std::string& path() const { return path_; }

  // Decodes the top-left min(max_width, width) x min(max_height, height)
  // pixels into *out (a colour image of that size). Pixels the file leaves
  // transparent or undrawn (GIF) get `background`.
  virtual bool DecodeTopLeft(int max_width, int max_height, Colour background, Image* out,
                             Error* err) const = 0;

  bool DecodeAll(Colour background, Image* out, Error* err) const {
    return DecodeTopLeft(width(), height(), background, out, err);
  }

  // Decodes the whole picture into `sink` in bands of at most `band_rows`
  // rows (see row_bands.h), so the caller holds a band at a time instead of
  // the picture. Besides the band, the decoder keeps only its own state,
  // except for a multi-scan JPEG, whose coefficients of the whole picture
  // stay in memory until the decode ends, an interlaced PNG, which keeps
  // the even rows until its last pass, and a JPEG stored turned a quarter
  // (EXIF 5 to 8), whose upright picture is gathered whole before its first
  // band goes out (each of its rows needs every stored row). A band the sink
  // refuses ends the
  // decode: false, with *err untouched (the sink keeps its own error). The
  // file is checked, as by DecodeTopLeft, before the first band and after
  // the last.
  virtual bool DecodeBands(int band_rows, Colour background, RowSink& sink, Error* err) const = 0;

  // DecodeBands of the whole picture, which a JPEG may deliver shrunk by
  // libjpeg's DCT scaling (1/8 .. 1) to the smallest size that is still at
  // least min_width x min_height; other kinds come at full size. The sink's
  // Begin tells the size delivered.
  virtual bool DecodeReducedBands(int min_width, int min_height, int band_rows, Colour background,
                                  RowSink& sink, Error* err) const = 0;

 protected:
  explicit PictureFile(std::string path) : path_(std::move(path)) {}

 private:
  std::string path_;
};

}  // namespace sz
