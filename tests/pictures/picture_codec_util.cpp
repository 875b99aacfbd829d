// Test encoders for JPEG and GIF, built on the libraries' own compressors.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <gif_lib.h>
#include <jpeglib.h>

#include "tests/pictures/picture_test_util.h"

namespace sz::test {

// Builds gradients under a sine ripple with no palette limit. The ripple stays within 60 either
// way, so red lies in 10 to 240, green in 30 to 220 and blue in 50 to 170, and no channel needs
// clamping.
Image SmoothPicture(int w, int h) {
  Image img = Image::Make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double blob = 60 * std::sin(x * 0.05) * std::cos(y * 0.07);
      img.At(x, y) = Rgb(static_cast<int>(40 + 170.0 * x / w + blob / 2),
                         static_cast<int>(200 - 150.0 * y / h + blob / 3),
                         static_cast<int>(110 + blob));
    }
  return img;
}

Bytes EncodeJpeg(const Image& img, const JpegOptions& o) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);  // test inputs are valid; libjpeg exits on misuse
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long mem_size = 0;
  jpeg_mem_dest(&c, &mem, &mem_size);
  c.image_width = static_cast<JDIMENSION>(img.width);
  c.image_height = static_cast<JDIMENSION>(img.height);
  const bool plain = o.colour == JpegColour::kPlainCmyk;
  const bool cmyk = o.colour == JpegColour::kCmyk || o.colour == JpegColour::kYcck || plain;
  const bool grey = o.colour == JpegColour::kGrey;
  c.input_components = grey ? 1 : cmyk ? 4 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  // The defaults depend on in_color_space, so it is set first. The colour space, marker, quality
  // and sampling changes below must follow this call, which would otherwise overwrite them.
  jpeg_set_defaults(&c);
  if (o.colour == JpegColour::kRgb) jpeg_set_colorspace(&c, JCS_RGB);
  if (o.colour == JpegColour::kYcck) jpeg_set_colorspace(&c, JCS_YCCK);
  if (plain) c.write_Adobe_marker = FALSE;
  jpeg_set_quality(&c, o.quality, TRUE);
  // Only component 0 is changed. In a YCbCr file the chroma components keep their default 1 x 1,
  // so 2 x 2 here gives 4:2:0 and 2 x 1 gives 4:2:2.
  c.comp_info[0].h_samp_factor = grey || o.colour == JpegColour::kRgb ? 1 : o.h_samp;
  c.comp_info[0].v_samp_factor = grey || o.colour == JpegColour::kRgb ? 1 : o.v_samp;
  if (o.progressive) {
    jpeg_simple_progression(&c);
    // The scan count exists only once jpeg_simple_progression has built its script, and lowering
    // it drops scans from the end.
    c.num_scans -= o.dropped_scans;  // coefficients left coarse: decoders smooth blocks
  }
  c.restart_in_rows = o.restart_rows;
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(img.width) * c.input_components);
  for (int y = 0; y < img.height; ++y) {
    JSAMPLE* p = row.data();
    for (int x = 0; x < img.width; ++x) {
      const Colour col = img.At(x, y);
      const int r = RedOf(col), g = GreenOf(col), b = BlueOf(col);
      if (grey) {
        *p++ = static_cast<JSAMPLE>((r * 299 + g * 587 + b * 114 + 500) / 1000);
      } else if (cmyk) {  // inverted as Adobe stores it: 255 means no ink
        const int k = std::max({r, g, b});  // 255 - black ink
        // Dividing by k moves the shared darkness into the black channel; the test for k avoids
        // dividing by zero on black. For example, (200, 100, 50) gives k = 200 and v = {255, 127,
        // 63, 200}, or {0, 128, 192, 55} when plain.
        const int v[4] = {k ? r * 255 / k : 0, k ? g * 255 / k : 0, k ? b * 255 / k : 0, k};
        for (int i = 0; i < 4; ++i) *p++ = static_cast<JSAMPLE>(plain ? 255 - v[i] : v[i]);
      } else {
        *p++ = static_cast<JSAMPLE>(r), *p++ = static_cast<JSAMPLE>(g), *p++ = static_cast<JSAMPLE>(b);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  // The buffer and its size are final only after jpeg_finish_compress. libjpeg allocates the
  // buffer with malloc and leaves it to the caller, hence the copy and the free below.
  Bytes out(mem, mem + mem_size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

Image FullJpegDecode(const Bytes& jpeg) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  // Must come after jpeg_read_header, which picks a default output space, and before
  // jpeg_start_decompress, which fixes it. Greyscale files thus also yield three samples per
  // pixel.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  Image img = Image::Make(static_cast<int>(d.output_width), static_cast<int>(d.output_height));
  std::vector<JSAMPLE> row(static_cast<std::size_t>(d.output_width) * 3);
  for (int y = 0; y < img.height; ++y) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&d, rows, 1);
    for (int x = 0; x < img.width; ++x) img.At(x, y) = Rgb(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return img;
}

namespace {
// giflib hands over each piece of output here. UserData is the pointer given to EGifOpen, and
// returning less than len would count as a write error.
int WriteBytes(GifFileType* gif, const GifByteType* data, int len) {
  auto out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + len);
  return len;
}
}  // namespace

// Colours are numbered in order of first appearance, so index 0 is the colour of pixel (0, 0),
// which transparent_index = 0 relies on.
Bytes EncodeGif(const Image& img, const GifOptions& o) {
  std::vector<Colour> table;
  std::vector<GifPixelType> pixels;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const Colour c = img.At(x, y);
      auto it = std::find(table.begin(), table.end(), c);
      if (it == table.end()) it = table.insert(table.end(), c);
      pixels.push_back(static_cast<GifPixelType>(it - table.begin()));
    }
  // Checked before the resize, which would silently drop the extra colours.
  if (table.size() > 256) std::abort();
  table.resize(256, kBlack);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = {static_cast<GifByteType>(RedOf(table[i])), static_cast<GifByteType>(GreenOf(table[i])),
                  static_cast<GifByteType>(BlueOf(table[i]))};

  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteBytes, &error);
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(gif, o.screen_width ? o.screen_width : img.width,
                    o.screen_height ? o.screen_height : img.height, 8, 0, map);
  if (o.transparent_index >= 0) {
    // Flag 1 turns transparency on, the two zeros are the delay, and the last byte is the index.
    // The extension applies to the image that follows, so it is written before the descriptor.
    const GifByteType gce[4] = {1, 0, 0, static_cast<GifByteType>(o.transparent_index)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
  }
  EGifPutImageDesc(gif, o.left, o.top, img.width, img.height, o.interlaced, nullptr);
  auto put_row = [&](int y) {
    EGifPutLine(gif, pixels.data() + static_cast<std::size_t>(y) * img.width, img.width);
  };
  if (o.interlaced) {
    // giflib expects interlaced rows already in pass order. For height 10 that is 0, 8, then 4,
    // then 2, 6, then 1, 3, 5, 7, 9.
    for (int start : {0, 4, 2, 1})
      for (int y = start; y < img.height; y += start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2)
        put_row(y);
  } else {
    for (int y = 0; y < img.height; ++y) put_row(y);
  }
  // Closing writes the trailer and frees gif, so out is complete only from here on. The screen
  // descriptor took its own copy of the map, so ours is freed separately.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

}  // namespace sz::test
