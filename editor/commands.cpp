#include "editor/commands.h"

#include <algorithm>

#include "editor/placement.h"
#include "raster/phone_colours.h"
#include "os/translate.h"

namespace sz {

void TransparentCopy(HDC& dst, HDC& src, std::int16_t& x, std::int16_t& y, std::int16_t& width,
                     std::int16_t& height, Colour& key) {
  // Two scratch contexts: a one-bit mask of the key pixels and a colour work
  // image.
  HDC mask_dc = CreateCompatibleDC(dst);
  HDC work_dc = CreateCompatibleDC(dst);
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
  HBITMAP work = CreateCompatibleBitmap(dst, width, height);
  HGDIOBJ old_mask = SelectObject(mask_dc, mask);
  HGDIOBJ old_work = SelectObject(work_dc, work);

  // Key pixels become 1 in the mask.
  Colour old_background = SetBkColor(src, key);
  BitBlt(mask_dc, 0, 0, width, height, src, 0, 0, SRCCOPY);
  SetBkColor(src, old_background);

  // Punch white holes into the destination where the source will land.
  BitBlt(work_dc, 0, 0, width, height, mask_dc, 0, 0, SRCCOPY);
  BitBlt(dst, x, y, width, height, work_dc, 0, 0, MERGEPAINT);

  // The source with its key pixels turned white, ANDed into the holes.
  BitBlt(mask_dc, 0, 0, width, height, mask_dc, 0, 0, NOTSRCCOPY);
  BitBlt(work_dc, 0, 0, width, height, src, 0, 0, SRCCOPY);
  BitBlt(work_dc, 0, 0, width, height, mask_dc, 0, 0, MERGEPAINT);
  BitBlt(dst, x, y, width, height, work_dc, 0, 0, SRCAND);

  SelectObject(mask_dc, old_mask);
  SelectObject(work_dc, old_work);
  DeleteObject(mask);
  DeleteObject(work);
  DeleteDC(mask_dc);
  DeleteDC(work_dc);
}

bool ImportPicture(Theme& theme, int palette, const std::string& path, const Options& options,
                   Error* err) {
  if (palette < 1 || palette > kPaletteCount)
    return Fail(err, "import", path, Tr("there is no palette {1}", {std::to_string(palette)}));
  auto file = PictureFile::Open(path, err);
  if (!file) return false;
  Surface& screen = theme.screen(palette);
  // Decoding happens before the screen changes, so a bad file leaves it as
  // it was.
  if (!screen.AssignPicture(StoredPicture(file), err)) return false;
  // A new picture starts again at the corner placement.
  theme.placed(palette).Reset(file);
  if (options.dither()) {
    // The drawn screen is dithered through a copy: the surface lends its
    // pixels only to raster copies.
    Image dithered = screen.drawn();
    const ScreenRect area{0, 0, std::min(file->width(), kScreenWidth),
                          std::min(file->height(), kScreenHeight)};
    DitherPictureArea(&dithered, area);
    HDC dithered_dc = CreateImageDC(&dithered);
    BitBlt(screen.dc(), 0, 0, area.width, area.height, dithered_dc, 0, 0, SRCCOPY);
    ReleaseImageDC(dithered_dc);
  }
  DrawDecorations(theme, palette, options);
  return true;
}

void DitherPictureArea(Image* screen, const ScreenRect& area) {
  DitherToPhoneColours(screen, area.x, area.y, area.width,
                       std::min(area.y + area.height, kSoftKeyTop) - area.y);
}

void DrawDecorations(Theme& theme, int palette, const Options& options) {
  Surface& screen = theme.screen(palette);
  HDC screen_dc = screen.dc();
  DrawDecorationsOn(theme, palette, options, screen_dc);
  screen.Refresh();
}

void DrawDecorationsOn(Theme& theme, int palette, const Options& options, HDC& screen_dc) {
  if (LinesOn(options)) {
    HDC overlay_dc = theme.lines_overlay().dc();
    std::int16_t x = 0, y = kWallpaperTop, w = kScreenWidth, h = kWallpaperHeight;
    Colour key = kBlack;
    TransparentCopy(screen_dc, overlay_dc, x, y, w, h, key);
  }
  BitBlt(screen_dc, 0, kSeparatorRow, kScreenWidth, 1, theme.lines_overlay().dc(), 0,
         kWallpaperHeight - 1 + palette, SRCCOPY);
  BitBlt(screen_dc, 0, kSoftKeyTop, kScreenWidth, kSoftKeyHeight,
         theme.soft_key_bar(palette).dc(), 0, 0, SRCCOPY);
}

void DrawBanner(Theme& theme, int palette) {
  Surface& screen = theme.screen(palette);
  BitBlt(screen.dc(), 0, 0, kScreenWidth, kBannerHeight, theme.banner().dc(), 0, 0, SRCCOPY);
  screen.Refresh();
}

bool StampBanner(Theme& theme, int palette, Error* err) {
  // Translators: a palette's number where a file's name stands, as in:
  // Couldn't stamp 'palette 5': there is no such palette
  if (palette < 1 || palette > kPaletteCount)
    return Fail(err, "stamp", Tr("palette {1}", {std::to_string(palette)}),
                Tr("there is no such palette"));
  DrawBanner(theme, palette);
  // Always the "Beach" screen's stored picture, whichever palette was stamped.
  return theme.screen(2).SaveStoredPicture(theme.work_folder + kBannerStampFile, err);
}

}  // namespace sz
