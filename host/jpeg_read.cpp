#include "host/jpeg_read.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "host/picture_file.h"

namespace sz {
namespace {

// A file with more scans than this is refused: each scan of a progressive
// file walks the whole picture, so a crafted file could take hours.
constexpr int kMaxScans = 1000;

// libjpeg reports fatal errors through error_exit, which must not return:
// ours records the reason and jumps back to the setjmp in JpegReader::Run.
// Warnings (damaged but decodable data) are ignored, as a viewer would;
// running out of data is fatal (see FillInputBuffer), never padded with grey.
//
// Only trivially destructible objects may live in the frames a longjmp
// crosses: JpegReader keeps all its state in members, and Run creates no
// C++ objects with destructors after its setjmp.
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

  bool Decode(int max_width, int max_height, Image* out) {
    if (setjmp(err_.jump)) return false;
    if (!Start()) return false;
    const bool cmyk = cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK;
    // libjpeg turns grey, YCbCr and RGB into RGBX itself; CMYK and YCCK come
    // out as CMYK and are turned into RGB below.
    cinfo_.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBX;
    // Adobe writes CMYK inverted (255 = no ink); so does nearly everyone else.
    const bool inverted = cinfo_.saw_Adobe_marker;
    jpeg_start_decompress(&cinfo_);

    const int w = std::min<int>(max_width, static_cast<int>(cinfo_.output_width));
    const int h = std::min<int>(max_height, static_cast<int>(cinfo_.output_height));
    *out = Image::Make(std::max(w, 0), std::max(h, 0));
    if (w <= 0 || h <= 0) return true;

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
    row_.resize(static_cast<std::size_t>(cinfo_.output_width) * cinfo_.output_components);

    for (int y = 0; y < h; ++y) {
      JSAMPROW rows[1] = {row_.data()};
      if (jpeg_read_scanlines(&cinfo_, rows, 1) != 1) return Fail("file is truncated");
      const JSAMPLE* p = row_.data();
      Colour* o = out->Row(y);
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
    return true;
  }

 private:
  struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    JpegReader* self;
  };

  static JpegReader* Self(j_common_ptr c) {
    return reinterpret_cast<ErrorManager*>(c->err)->self;
  }
  [[noreturn]] void Jump() { std::longjmp(err_.jump, 1); }

  bool Fail(const char* text) {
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
    self->reason_->assign(c->err->msg_code == JERR_OUT_OF_MEMORY ? "not enough memory" : text);
    self->Jump();
  }

  static void OnProgress(j_common_ptr c) {
    auto d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > kMaxScans) {
      JpegReader* self = Self(c);
      self->reason_->assign("too many scans (more than " + std::to_string(kMaxScans) + ")");
      self->Jump();
    }
  }

  static boolean FillInputBuffer(j_decompress_ptr d) {
    JpegReader* self = Self(reinterpret_cast<j_common_ptr>(d));
    const std::uint8_t* data;
    std::size_t size;
    if (!self->cursor_.Next(&data, &size, self->reason_)) self->Jump();
    if (size == 0) {
      self->reason_->assign("file is truncated");
      self->Jump();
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
    cinfo_.src = &source_;
    cinfo_.progress = &progress_;
    jpeg_read_header(&cinfo_, TRUE);
    const std::uint64_t w = cinfo_.image_width, h = cinfo_.image_height;
    if (w == 0 || h == 0) return Fail("invalid size");
    if (w > static_cast<std::uint64_t>(kMaxPictureSide) || h > static_cast<std::uint64_t>(kMaxPictureSide) ||
        w * h > kMaxPicturePixels) {
      *reason_ = "picture is too large (" + std::to_string(w) + " x " + std::to_string(h) + " pixels)";
      return false;
    }
    return true;
  }

  jpeg_decompress_struct cinfo_{};
  ErrorManager err_{};
  jpeg_source_mgr source_{};
  jpeg_progress_mgr progress_{};
  ByteCursor cursor_;
  std::string* reason_;
  std::vector<JSAMPLE> row_;
  bool created_ = false;
};

}  // namespace

bool ReadJpegInfo(const ByteSource& src, JpegInfo* info, std::string* reason) {
  JpegReader reader(src, 8 * 1024, reason);
  return reader.ReadInfo(info);
}

bool DecodeJpegFrom(const ByteSource& src, int max_width, int max_height, Image* out,
                    std::string* reason) {
  JpegReader reader(src, 64 * 1024, reason);
  return reader.Decode(max_width, max_height, out);
}

}  // namespace sz
