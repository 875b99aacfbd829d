#include "pictures/gif_read.h"

#include <algorithm>
#include <vector>

#include <gif_lib.h>

#include "pictures/picture_file.h"
#include "os/translate.h"

namespace sz {
namespace {

// giflib pulls bytes through a callback; this one serves them from a byte
// source in chunks. A read error keeps its own reason for the caller.
struct Input {
  explicit Input(const ByteSource& src) : cursor(src, 0, 16 * 1024) {}
  ByteCursor cursor;
  const std::uint8_t* data = nullptr;
  std::size_t left = 0;
  std::string read_error;
  bool ended = false;  // a read asked for more than was left

  static int Read(GifFileType* gif, GifByteType* dst, int len) {
    auto in = static_cast<Input*>(gif->UserData);
    int done = 0;
    while (done < len) {
      if (in->left == 0) {
        if (!in->read_error.empty() || !in->cursor.Next(&in->data, &in->left, &in->read_error) ||
            in->left == 0) {
          in->ended = true;
          break;
        }
      }
      const std::size_t n = std::min<std::size_t>(in->left, static_cast<std::size_t>(len - done));
      std::copy(in->data, in->data + n, dst + done);
      in->data += n;
      in->left -= n;
      done += static_cast<int>(n);
    }
    return done;
  }
};

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

// giflib reports running out of data in several ways (a failed read, a
// missing descriptor); whichever it says, a short read means truncation.
bool GifFail(int code, const Input& in, std::string* reason) {
  if (!in.read_error.empty()) {
    *reason = in.read_error;
    return false;
  }
  if (in.ended) {
    *reason = Tr("file is truncated");
    return false;
  }
  switch (code) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON:
      *reason = Tr("file is truncated");
      break;
    case D_GIF_ERR_NOT_GIF_FILE:
      *reason = Tr("not a GIF picture");
      break;
    case D_GIF_ERR_NOT_ENOUGH_MEM:
      *reason = Tr("not enough memory");
      break;
    case D_GIF_ERR_IMAGE_DEFECT:
    case D_GIF_ERR_WRONG_RECORD:
    case D_GIF_ERR_NO_SCRN_DSCR:
    case D_GIF_ERR_NO_IMAG_DSCR:
      *reason = Tr("the picture data is damaged");
      break;
    default: {
      const char* text = GifErrorString(code);
      *reason = text ? text : "unknown GIF error " + std::to_string(code);
    }
  }
  return false;
}

// Opens the stream and walks the records up to the first frame's
// descriptor, remembering the transparent index of the graphic control
// extension before it. On success the frame's pixels are next.
bool OpenFirstFrame(Input* in, GifPtr* gif, GifInfo* info, std::string* reason) {
  int code = 0;
  gif->reset(DGifOpen(in, &Input::Read, &code));
  if (!*gif) return GifFail(code, *in, reason);
  GifFileType* g = gif->get();
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(g, &type) == GIF_ERROR) return GifFail(g->Error, *in, reason);
    if (type == IMAGE_DESC_RECORD_TYPE) break;
    if (type == TERMINATE_RECORD_TYPE) {
      *reason = Tr("the file holds no picture");
      return false;
    }
    if (type != EXTENSION_RECORD_TYPE) return GifFail(D_GIF_ERR_WRONG_RECORD, *in, reason);
    int ext_code = 0;
    GifByteType* ext = nullptr;
    if (DGifGetExtension(g, &ext_code, &ext) == GIF_ERROR) return GifFail(g->Error, *in, reason);
    if (ext_code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
      info->transparent_index = (ext[1] & 1) ? ext[4] : -1;
    while (ext) {
      if (DGifGetExtensionNext(g, &ext) == GIF_ERROR) return GifFail(g->Error, *in, reason);
    }
  }
  if (DGifGetImageDesc(g) == GIF_ERROR) return GifFail(g->Error, *in, reason);

  const GifImageDesc& d = g->Image;
  info->frame_left = d.Left, info->frame_top = d.Top;
  info->frame_width = d.Width, info->frame_height = d.Height;
  info->interlaced = d.Interlace;
  // All fields are 16-bit in the file, so these sums cannot overflow.
  const std::int64_t w = std::max<std::int64_t>(g->SWidth, std::int64_t{d.Left} + d.Width);
  const std::int64_t h = std::max<std::int64_t>(g->SHeight, std::int64_t{d.Top} + d.Height);
  if (w <= 0 || h <= 0 || d.Width < 0 || d.Height < 0) {
    *reason = Tr("invalid size {1} x {2}", {std::to_string(w), std::to_string(h)});
    return false;
  }
  if (w > kMaxPictureSide || h > kMaxPictureSide ||
      static_cast<std::uint64_t>(w * h) > kMaxPicturePixels) {
    *reason = Tr("picture is too large ({1} x {2} pixels)", {std::to_string(w), std::to_string(h)});
    return false;
  }
  info->width = static_cast<int>(w);
  info->height = static_cast<int>(h);
  if (!d.ColorMap && !g->SColorMap) {
    *reason = Tr("the picture has no colour table");
    return false;
  }
  return true;
}

}  // namespace

bool ReadGifInfo(const ByteSource& src, GifInfo* info, std::string* reason) {
  *info = GifInfo{};
  Input in(src);
  GifPtr gif;
  return OpenFirstFrame(&in, &gif, info, reason);
}

bool DecodeGifFrom(const ByteSource& src, const DecodeWindow& window, RowSink& sink,
                   std::string* reason) {
  Input in(src);
  GifPtr gif;
  GifInfo info;
  if (!OpenFirstFrame(&in, &gif, &info, reason)) return false;
  GifFileType* g = gif.get();

  const int w = std::clamp(window.max_width, 0, info.width);
  const int h = std::clamp(window.max_height, 0, info.height);
  // An interlaced frame comes in four passes over the rows: bands of one
  // row, unless the whole window is one band.
  DecodeWindow bands_wanted = window;
  if (info.interlaced && window.band_rows > 0 && window.band_rows < h) bands_wanted.band_rows = 1;
  RowBands out(&sink, w, h, bands_wanted);

  // Colour table: the frame's own or the global one; indices beyond it are
  // black, the transparent index keeps the background.
  Colour colours[256];
  std::fill(std::begin(colours), std::end(colours), kBlack);
  const ColorMapObject* map = g->Image.ColorMap ? g->Image.ColorMap : g->SColorMap;
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
    colours[i] = Rgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);

  // Frame rows that land in the window; once all have come, stop reading.
  // Rows and columns outside the frame keep the background.
  const int fw = info.frame_width, fh = info.frame_height;
  const int rows_wanted = std::clamp(h - info.frame_top, 0, fh);
  const int x_end = std::clamp(w - info.frame_left, 0, fw);  // frame columns in the window
  if (rows_wanted == 0 || x_end == 0) return out.Finish();
  std::vector<GifPixelType> line(static_cast<std::size_t>(fw));
  static constexpr int kPassStart[4] = {0, 4, 2, 1}, kPassStep[4] = {8, 8, 4, 2};
  int pass = 0, next_row = 0, rows_done = 0;
  for (int i = 0; i < fh && rows_done < rows_wanted; ++i) {
    int row = i;
    if (info.interlaced) {  // rows 0, 8, 16, ..., then 4, 12, ..., then 2, 6, ..., then 1, 3, ...
      while (next_row >= fh) next_row = kPassStart[++pass];
      row = next_row;
      next_row += kPassStep[pass];
    }
    if (DGifGetLine(g, line.data(), fw) == GIF_ERROR) return GifFail(g->Error, in, reason);
    if (row >= rows_wanted) continue;
    ++rows_done;
    Colour* o = out.Row(info.frame_top + row);
    if (!o) return false;
    o += info.frame_left;
    for (int x = 0; x < x_end; ++x) {
      const int index = line[static_cast<std::size_t>(x)];
      if (index != info.transparent_index) o[x] = colours[index];
    }
  }
  return out.Finish();
}

}  // namespace sz
