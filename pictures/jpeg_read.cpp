#include "pictures/jpeg_read.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "pictures/jpeg_markers.h"
#include "pictures/picture_file.h"
#include "os/translate.h"

namespace sz {
namespace {

// A file with more scans than this is refused: each scan of a progressive
// file walks the whole picture, so a crafted file could take hours.
constexpr int kMaxScans = 1000;

// What libjpeg may allocate for one decode. A multi-scan file decoded whole
// keeps the coefficients of the whole picture (two bytes a sample: 144 MB
// for 48 megapixels at 4:2:0); a file that needs more is refused before
// anything is allocated for it, whatever size its header claims.
constexpr long kMemoryBudget = static_cast<long>(kDecodeMemoryBudget);

// libjpeg reports fatal errors through error_exit, which must not return:
// ours records the reason and jumps back to the setjmp in ReadInfo or Decode.
// Warnings (damaged but decodable data) are ignored, as a viewer would;
// running out of data is fatal (see FillInputBuffer), never padded with grey.
//
// Only trivially destructible objects may live in the frames a longjmp
// crosses: JpegReader keeps all its state in members, and ReadInfo and
// Decode keep no C++ objects with destructors alive across libjpeg calls.
class JpegReader {
 public:
  JpegReader(const ByteSource& src, std::size_t buffer_size, std::string* reason)
      : cursor_(src, 0, buffer_size), reason_(reason) {
    cinfo_.err = jpeg_std_error(&err_.pub);
    err_.pub.error_exit = &OnError;
    err_.pub.emit_message = [](j_common_ptr, int) {};
    err_.pub.output_message = [](j_common_ptr) {};
    err_.self = this;
    source_.init_source = [](j_decompress_ptr) {};
    source_.fill_input_buffer = &FillInputBuffer;
    source_.skip_input_data = &SkipInputData;
    source_.resync_to_restart = jpeg_resync_to_restart;
    source_.term_source = [](j_decompress_ptr) {};
    source_.next_input_byte = nullptr;
    source_.bytes_in_buffer = 0;
    progress_.progress_monitor = &OnProgress;
  }
  ~JpegReader() {
    if (created_) jpeg_destroy_decompress(&cinfo_);
  }

  bool ReadInfo(JpegInfo* info) {
    if (setjmp(err_.jump)) return false;
    if (!Start()) return false;
    info->width = static_cast<int>(cinfo_.image_width);
    info->height = static_cast<int>(cinfo_.image_height);
    info->components = cinfo_.num_components;
    info->progressive = jpeg_has_multiple_scans(&cinfo_);
    return true;
  }

  // Makes libjpeg see a picture only `height` rows high: the frame header
  // at `frame_header` (file offset of its 0xFF) is patched as it is read.
  // The rows above `height` decode exactly as in the whole picture, since
  // every scan codes the picture from the top down; the scan data beyond
  // them is skipped (OnProgress). A multi-scan file then needs coefficient
  // buffers only for the rows kept, and none of the rest is decoded.
  void Shorten(std::uint64_t frame_header, unsigned height) {
    height_offset_ = frame_header + 5;
    new_height_ = height;
  }

  // The window, handed to `sink` through bands_. False with *reason_ set,
  // or with bands_.refused().
  bool Decode(const DecodeWindow& window, RowSink& sink) {
    if (setjmp(err_.jump)) return false;
    if (!Start()) return false;
    const bool cmyk = cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK;
    // libjpeg turns grey, YCbCr and RGB into RGBX itself; CMYK and YCCK come
    // out as CMYK and are turned into RGB below.
    cinfo_.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBX;
    // Adobe writes CMYK inverted (255 = no ink); so does nearly everyone else.
    const bool inverted = cinfo_.saw_Adobe_marker;
    if (window.min_width > 0 && window.min_height > 0) ReduceTo(window.min_width, window.min_height);
    absorbing_ = true;
    jpeg_start_decompress(&cinfo_);
    absorbing_ = false;

    const int w = std::clamp<int>(window.max_width, 0, static_cast<int>(cinfo_.output_width));
    const int h = std::clamp<int>(window.max_height, 0, static_cast<int>(cinfo_.output_height));
    bands_.Reset(&sink, w, h, window, /*writes_whole_rows=*/true);
    if (w == 0 || h == 0) return bands_.Finish();

    // Crop columns with one spare iMCU column beyond the corner: at a cropped
    // edge libjpeg repeats the last chroma sample when upsampling, so the
    // columns just before the cut would differ from a full decode.
    JDIMENSION crop_x = 0, crop_w = cinfo_.output_width;
    const JDIMENSION imcu = static_cast<JDIMENSION>(cinfo_.max_h_samp_factor *
                                                    cinfo_.min_DCT_scaled_size);
    const JDIMENSION wanted = (static_cast<JDIMENSION>(w) + imcu - 1) / imcu * imcu + imcu;
    if (wanted < cinfo_.output_width) {
      crop_w = wanted;
      jpeg_crop_scanline(&cinfo_, &crop_x, &crop_w);
    }
    // A Colour (0x00BBGGRR) lies in memory as libjpeg's RGBX on a
    // little-endian machine, but for X, which libjpeg sets to 0xFF: rows as
    // wide as the window are decoded straight into the band, and X cleared.
    const bool straight = !cmyk && std::endian::native == std::endian::little &&
                          cinfo_.output_width == static_cast<JDIMENSION>(w);
    if (!straight) row_.resize(static_cast<std::size_t>(cinfo_.output_width) * cinfo_.output_components);

    for (int y = 0; y < h; ++y) {
      Colour* o = bands_.Row(y);
      if (!o) return false;
      if (straight) {
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPLE*>(o)};
        if (jpeg_read_scanlines(&cinfo_, rows, 1) != 1) return Reject(Tr("file is truncated"));
        for (int x = 0; x < w; ++x) o[x] &= kColourMask;
        continue;
      }
      JSAMPROW rows[1] = {row_.data()};
      if (jpeg_read_scanlines(&cinfo_, rows, 1) != 1) return Reject(Tr("file is truncated"));
      const JSAMPLE* p = row_.data();
      if (!cmyk) {
        for (int x = 0; x < w; ++x, p += 4) o[x] = Rgb(p[0], p[1], p[2]);
      } else {
        for (int x = 0; x < w; ++x, p += 4) {
          const int c = inverted ? p[0] : 255 - p[0], m = inverted ? p[1] : 255 - p[1];
          const int yl = inverted ? p[2] : 255 - p[2], k = inverted ? p[3] : 255 - p[3];
          o[x] = Rgb((c * k + 127) / 255, (m * k + 127) / 255, (yl * k + 127) / 255);
        }
      }
    }
    // Rows below the corner are never decoded; abandoning is cheap and legal.
    jpeg_abort_decompress(&cinfo_);
    return bands_.Finish();
  }

 private:
  struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    JpegReader* self;
  };

  // The smallest of libjpeg's DCT scales (n/8, n = 1..8) whose output is
  // at least width x height; libjpeg rounds the output size up.
  void ReduceTo(int width, int height) {
    for (unsigned n = 1; n <= 8; ++n) {
      const std::uint64_t w = (std::uint64_t{cinfo_.image_width} * n + 7) / 8;
      const std::uint64_t h = (std::uint64_t{cinfo_.image_height} * n + 7) / 8;
      if (n == 8 || (w >= static_cast<std::uint64_t>(width) && h >= static_cast<std::uint64_t>(height))) {
        cinfo_.scale_num = n;
        cinfo_.scale_denom = 8;
        return;
      }
    }
  }

  static JpegReader* Self(j_common_ptr c) {
    return reinterpret_cast<ErrorManager*>(c->err)->self;
  }
  [[noreturn]] void Jump() { std::longjmp(err_.jump, 1); }

  bool Reject(const char* text) {
    *reason_ = text;
    return false;
  }

  static void OnError(j_common_ptr c) {
    JpegReader* self = Self(c);
    char text[JMSG_LENGTH_MAX];
    (*c->err->format_message)(c, text);
    // "Bogus marker length" reads better as "bogus marker length"; keep
    // acronyms ("JPEG ...") as they are.
    if (text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z')) text[0] += 'a' - 'A';
    if (c->err->msg_code == JERR_NO_BACKING_STORE || c->err->msg_code == JERR_OUT_OF_MEMORY) {
      // More than the budget: libjpeg would fall back to a temporary file,
      // which this build of it does not have.
      auto d = reinterpret_cast<j_decompress_ptr>(c);
      self->reason_->assign(TooLargeToOpen(d->image_width, d->image_height));
    } else {
      self->reason_->assign(text);
    }
    self->Jump();
  }

  // Called between iMCU rows, and between scans, while libjpeg absorbs the
  // scans of a multi-scan file. In a shortened picture (see Shorten) each
  // scan goes on beyond the rows libjpeg expects; once a scan is complete,
  // the input jumps over the rest of its data to the next marker, which is
  // what libjpeg would do too, byte by byte.
  static void OnProgress(j_common_ptr c) {
    auto d = reinterpret_cast<j_decompress_ptr>(c);
    JpegReader* self = Self(c);
    if (d->input_scan_number > kMaxScans) {
      self->reason_->assign(Tr("too many scans (more than {1})", {std::to_string(kMaxScans)}));
      self->Jump();
    }
    // A decoder that met the marker has consumed it already: nothing to skip.
    if (self->absorbing_ && self->height_offset_ != 0 && d->unread_marker == 0 &&
        d->input_iMCU_row >= d->total_iMCU_rows)
      self->SkipToNextMarker();
  }

  // Moves the input to the next marker that is not a restart marker (the
  // next scan's tables or header, or the end of the picture). Entropy-coded
  // data holds 0xFF only as 0xFF 0x00 or before a restart marker.
  void SkipToNextMarker() {
    jpeg_source_mgr* s = cinfo_.src;
    const std::uint8_t* p = s->next_input_byte;
    std::size_t left = s->bytes_in_buffer;
    bool after_ff = false;  // the previous chunk ended in 0xFF
    for (;;) {
      const std::uint64_t chunk_start = cursor_.position() - left;
      for (std::size_t i = 0; i < left; ++i) {
        if (!after_ff) {
          auto ff = static_cast<const std::uint8_t*>(std::memchr(p + i, 0xFF, left - i));
          if (!ff) break;
          i = static_cast<std::size_t>(ff - p);
          after_ff = true;
          continue;
        }
        const std::uint8_t b = p[i];
        after_ff = b == 0xFF;
        if (b != 0 && b != 0xFF && (b < 0xD0 || b > 0xD7)) {
          cursor_.Seek(chunk_start + i - 1);  // at the marker's 0xFF
          s->bytes_in_buffer = 0;
          return;
        }
      }
      if (!cursor_.Next(&p, &left, reason_)) Jump();
      if (left == 0) {  // no marker before the end: the next read reports truncation
        s->bytes_in_buffer = 0;
        return;
      }
    }
  }

  static boolean FillInputBuffer(j_decompress_ptr d) {
    JpegReader* self = Self(reinterpret_cast<j_common_ptr>(d));
    std::uint8_t* data;
    std::size_t size;
    if (!self->cursor_.Next(&data, &size, self->reason_)) self->Jump();
    if (size == 0) {
      self->reason_->assign(Tr("file is truncated"));
      self->Jump();
    }
    if (self->height_offset_ != 0) {  // the frame header's height, big-endian
      const std::uint64_t start = self->cursor_.position() - size;
      for (std::uint64_t i = 0; i < 2; ++i) {
        const std::uint64_t at = self->height_offset_ + i;
        if (at >= start && at < start + size)
          data[at - start] = static_cast<std::uint8_t>(i == 0 ? self->new_height_ >> 8 : self->new_height_);
      }
    }
    d->src->next_input_byte = data;
    d->src->bytes_in_buffer = size;
    return TRUE;
  }

  static void SkipInputData(j_decompress_ptr d, long n) {
    if (n <= 0) return;
    jpeg_source_mgr* s = d->src;
    if (static_cast<std::size_t>(n) <= s->bytes_in_buffer) {
      s->next_input_byte += n;
      s->bytes_in_buffer -= static_cast<std::size_t>(n);
      return;
    }
    // Past the buffer: move the cursor; a skip beyond the end shows up as
    // truncation at the next fill.
    JpegReader* self = Self(reinterpret_cast<j_common_ptr>(d));
    self->cursor_.Seek(self->cursor_.position() + (static_cast<std::size_t>(n) - s->bytes_in_buffer));
    s->bytes_in_buffer = 0;
  }

  // Creates the decompressor, reads the header and checks the size.
  bool Start() {
    jpeg_create_decompress(&cinfo_);
    created_ = true;
    cinfo_.mem->max_memory_to_use = kMemoryBudget;
    cinfo_.src = &source_;
    cinfo_.progress = &progress_;
    jpeg_read_header(&cinfo_, TRUE);
    const std::uint64_t w = cinfo_.image_width, h = cinfo_.image_height;
    if (w == 0 || h == 0) return Reject(Tr("invalid size"));
    if (w > static_cast<std::uint64_t>(kMaxPictureSide) || h > static_cast<std::uint64_t>(kMaxPictureSide) ||
        w * h > kMaxPicturePixels) {
      *reason_ = Tr("picture is too large ({1} x {2} pixels)", {std::to_string(w), std::to_string(h)});
      return false;
    }
    return true;
  }

  // Where the height of the frame header sits in the file (0: nowhere yet)
  // and what libjpeg is to see there.
  std::uint64_t height_offset_ = 0;
  unsigned new_height_ = 0;

  jpeg_decompress_struct cinfo_{};
  ErrorManager err_{};
  jpeg_source_mgr source_{};
  jpeg_progress_mgr progress_{};
  ByteCursor cursor_;
  std::string* reason_;
  std::vector<JSAMPLE> row_;
  RowBands bands_;
  bool absorbing_ = false;  // inside jpeg_start_decompress
  bool created_ = false;
};

}  // namespace

bool ReadJpegInfo(const ByteSource& src, JpegInfo* info, std::string* reason) {
  JpegReader reader(src, 8 * 1024, reason);
  return reader.ReadInfo(info);
}

namespace {

// The frame header (SOFn) of a JPEG stream, found by walking the marker
// segments that precede it.
struct FrameHeader {
  std::uint64_t offset = 0;  // of its 0xFF
  unsigned height = 0;
  unsigned imcu_height = 0;  // rows per iMCU row: 8 x the largest vertical sampling
};

// The first frame header, found by the walk libjpeg's own reading follows
// (jpeg_markers.h). False when there is none before the first scan, or it is
// damaged: libjpeg will then refuse the file itself.
bool FindFrameHeader(const ByteSource& src, FrameHeader* frame) {
  std::string ignored;
  JpegMarkerWalk walk(src);
  JpegSegment segment;
  while (walk.Next(&segment)) {
    if (!IsJpegFrameHeader(segment.marker)) continue;
    std::uint8_t h[10 + 3 * 255];
    const std::size_t length = segment.length;
    if (length < 8 || length > sizeof h - 2 || !src.ReadAt(segment.offset, h, length + 2, &ignored))
      return false;
    const int components = h[9];
    if (length < 8u + 3u * components) return false;
    unsigned max_v = 0;
    for (int i = 0; i < components; ++i) max_v = std::max(max_v, h[10 + 3 * i + 1] & 15u);
    if (max_v == 0 || max_v > 4) return false;
    frame->offset = segment.offset;
    frame->height = static_cast<unsigned>(h[5] << 8 | h[6]);
    frame->imcu_height = max_v * DCTSIZE;
    return true;
  }
  return false;
}

}  // namespace

bool DecodeJpegFrom(const ByteSource& src, const DecodeWindow& window, RowSink& sink,
                    std::string* reason) {
  JpegReader reader(src, 64 * 1024, reason);
  // Keep at least three iMCU rows below the corner: fancy upsampling reads
  // the chroma row below, and block smoothing (progressive files whose
  // coefficients stay coarse) two block rows further; the tests show that
  // three suffice. A file whose header can't be walked here is decoded
  // unshortened (libjpeg then says what is wrong).
  FrameHeader frame;
  if (window.max_height >= 0 && FindFrameHeader(src, &frame)) {
    const std::uint64_t rows =
        (static_cast<std::uint64_t>(window.max_height) / frame.imcu_height + 4) * frame.imcu_height;
    if (rows < frame.height) reader.Shorten(frame.offset, static_cast<unsigned>(rows));
  }
  return reader.Decode(window, sink);
}

}  // namespace sz
