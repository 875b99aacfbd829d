#include "editor/theme_from_sis.h"

#include <algorithm>
#include <map>
#include <vector>

#include "editor/commands.h"
#include "editor/placement.h"
#include "raster/raster.h"
#include "tools/bmconv/mbm.h"
#include "tools/makesis/sis_reader.h"
#include "os/translate.h"

namespace sz {

namespace {

constexpr int kNarrowWallpaperWidth = kScreenWidth - 2;  // lines on: columns 1-174
constexpr int kThemeBitsPerPixel = 24;
constexpr std::size_t kEidPicBitmapCount = 1 + kPaletteCount;  // the banner, then the tops
// A theme's files as "Save SIS" makes them are at most a few hundred
// kilobytes (EidPic.mbm, uncompressed, about 150 KB); a file claiming more
// is refused before it is inflated.
constexpr std::uint64_t kMaxThemeMbmBytes = std::uint64_t{1} << 20;
// The memory the package's listing may take: a theme has about ten lines.
constexpr std::uint64_t kMaxThemeLayoutBytes = std::uint64_t{4} << 20;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return s;
}

// The last element of a phone path ("!:\system\apps\x\EidPic.mbm" -> "eidpic.mbm").
std::string LastElement(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return Lower(cut == std::string::npos ? path : path.substr(cut + 1));
}

std::string WallpaperName(int palette) { return "Wallpaper" + std::to_string(palette) + ".mbm"; }

// "176 x 68 pixels at 24-bit colour", for a reason.
std::string SizeText(const MbmBitmap& b) {
  const std::string width = std::to_string(b.width), height = std::to_string(b.height),
                    bits = std::to_string(b.mode.bits_per_pixel);
  return b.mode.colour ? Tr("{1} x {2} pixels at {3}-bit colour", {width, height, bits})
                       : Tr("{1} x {2} pixels at {3}-bit grey", {width, height, bits});
}

class Reader {
 public:
  Reader(const std::string& path, Error* err) : path_(path), err_(err) {}

  bool Read(const Bytes& file, SisTheme* out) {
    // The layout only; then just the files a theme needs are inflated.
    SisContents sis;
    std::string why;
    if (!ReadSisLayout(file, &sis, &why, kMaxThemeLayoutBytes))
      return Bad(Tr("it is not a readable installation file ({1})", {why}));
    file_ = &file;
    sis_ = &sis;
    if (!sis.crc_ok || !sis.uid_checksum_ok)
      return Bad(sis.crc_ok
                     ? Tr("the installation file is damaged: its UID checksum does not match its content")
                     : Tr("the installation file is damaged: its CRC does not match its content"));
    // Records are stored in reverse script order; the script's first line
    // for a name wins.
    for (auto r = sis.records.rbegin(); r != sis.records.rend(); ++r) {
      if ((r->type != kRecFile && r->type != kRecLanguageFile) || r->blobs.empty()) continue;
      const std::string name = LastElement(r->destination);
      if (!files_.count(name)) files_.emplace(name, &*r);
    }

    const SisRecord* eidpic = Find("eidpic.mbm");
    if (!eidpic) return Bad(Tr("it installs no EidPic.mbm (the top pictures), so it is not a theme"));
    // Every size is checked from the headers before a pixel is decoded.
    Bytes mbm;
    std::vector<std::uint32_t> offsets;
    if (!ReadMbmFile(*eidpic, "EidPic.mbm", &mbm, &offsets)) return false;
    if (offsets.size() != kEidPicBitmapCount)
      return Bad(TrCount("EidPic.mbm holds {1} bitmap; expected {2} (the banner and the four top pictures)",
                         "EidPic.mbm holds {1} bitmaps; expected {2} (the banner and the four top pictures)",
                         offsets.size(),
                         {std::to_string(offsets.size()), std::to_string(kEidPicBitmapCount)}));
    std::array<MbmBitmap, kEidPicBitmapCount> tops;  // the banner is not read back
    for (int p = 1; p <= kPaletteCount; ++p) {
      MbmBitmap& top = tops[p];
      if (!Header(mbm, offsets, p, "EidPic.mbm", &top)) return false;
      if (top.width != kScreenWidth || top.height != kTopBandHeight ||
          top.mode != MbmMode{kThemeBitsPerPixel, true})
        return Bad(Tr("top picture {1} in EidPic.mbm is {2}; expected 176 x 68 pixels at 24-bit colour",
                      {std::to_string(p), SizeText(top)}));
      if (!Decode(mbm, offsets, p, "EidPic.mbm", &top)) return false;
    }

    std::array<MbmBitmap, kPaletteCount> wallpapers;
    for (int p = 1; p <= kPaletteCount; ++p) {
      const SisRecord* record = Find(Lower(WallpaperName(p)));
      if (!record)
        return Bad(Tr("it installs no {1} (the wallpaper of palette {2})",
                      {WallpaperName(p), std::to_string(p)}));
      if (!ReadMbmFile(*record, WallpaperName(p), &mbm, &offsets)) return false;
      if (offsets.empty()) return Bad(Tr("{1} holds no bitmap", {WallpaperName(p)}));
      // Only the first bitmap: the wallpaper.
      MbmBitmap& wallpaper = wallpapers[p - 1];
      if (!Header(mbm, offsets, 0, WallpaperName(p), &wallpaper)) return false;
      if ((wallpaper.width != kScreenWidth && wallpaper.width != kNarrowWallpaperWidth) ||
          wallpaper.height != kWallpaperHeight ||
          wallpaper.mode != MbmMode{kThemeBitsPerPixel, true})
        return Bad(Tr("the wallpaper in {1} is {2}; expected 176 x 132 (lines off) or 174 x 132 "
                      "(lines on) at 24-bit colour",
                      {WallpaperName(p), SizeText(wallpaper)}));
      if (!Decode(mbm, offsets, 0, WallpaperName(p), &wallpaper)) return false;
      if (wallpaper.width != wallpapers[0].width)
        return Bad(Tr("the wallpaper in {1} is {2} wide but the one in Wallpaper1.mbm is {3}: "
                      "lines around are on for all four or for none",
                      {WallpaperName(p), std::to_string(wallpaper.width),
                       std::to_string(wallpapers[0].width)}));
    }

    int background = 0;
    if (!FindBackground(&background)) return false;

    out->lines_on = wallpapers[0].width == kNarrowWallpaperWidth;
    out->wallpaper = background;
    const int wallpaper_left = out->lines_on ? 1 : 0;
    for (int p = 1; p <= kPaletteCount; ++p) {
      Image screen = Image::Make(kScreenWidth, kScreenHeight, kWhite);
      const Image& top = tops[p].image;
      for (int y = 0; y < kTopBandHeight; ++y)
        std::copy_n(top.Row(y), kScreenWidth, screen.Row(y));
      const Image& wallpaper = wallpapers[p - 1].image;
      for (int y = 0; y < kWallpaperHeight; ++y)
        std::copy_n(wallpaper.Row(y), wallpaper.width, screen.Row(kWallpaperTop + y) + wallpaper_left);
      out->screens[p - 1] = std::move(screen);
    }
    return true;
  }

 private:
  bool Bad(const std::string& reason) {
    return Fail(err_, "open", path_, reason, ErrorCode::kBadData);
  }

  bool NotMbm(const std::string& name, const std::string& why) {
    return Bad(Tr("{1} in it is not a readable multi-bitmap file ({2})", {name, why}));
  }

  const SisRecord* Find(const std::string& lower_name) const {
    auto it = files_.find(lower_name);
    return it == files_.end() ? nullptr : it->second;
  }

  // A record's file, inflated within the size a theme's file can have, and
  // the offsets of its bitmaps.
  bool ReadMbmFile(const SisRecord& record, const std::string& name, Bytes* mbm,
                   std::vector<std::uint32_t>* offsets) {
    std::string why;
    if (!ReadSisBlob(*file_, *sis_, record.blobs.front(), kMaxThemeMbmBytes, mbm, &why))
      // Translators: {2} says what is wrong with the file's data
      // ("inflates to 10 bytes, not 20").
      return Bad(Tr("{1} in it cannot be read: its data {2}", {name, why}));
    if (!ReadMbmTrailer(*mbm, offsets, &why)) return NotMbm(name, why);
    return true;
  }
  bool Header(const Bytes& mbm, const std::vector<std::uint32_t>& offsets, std::size_t index,
              const std::string& name, MbmBitmap* bm) {
    std::string why;
    if (!ReadMbmHeader(mbm, offsets[index], index, bm, &why)) return NotMbm(name, why);
    return true;
  }
  bool Decode(const Bytes& mbm, const std::vector<std::uint32_t>& offsets, std::size_t index,
              const std::string& name, MbmBitmap* bm) {
    std::string why;
    if (!DecodeMbmBitmap(mbm, offsets[index], index, true, bm, &why)) return NotMbm(name, why);
    return true;
  }

  // Which wallpaper the package installs as the phone's background: the one
  // its line's source names. makesis stores the name of the temporary copy
  // it compressed, and a second copy of a file gets digits after its name
  // ("X:\MKS0\Wallpaper4.mbm0"), so those are allowed. Only when the source
  // names no wallpaper at all are the contents compared.
  bool FindBackground(int* palette) {
    const SisRecord* record = Find("backgroundimage.mbm");
    if (!record)
      return Bad(Tr("it installs no background image (c:\\system\\data\\Backgroundimage.mbm), so "
                    "the wallpaper to install is unknown"));
    std::string source = LastElement(record->source);
    while (!source.empty() && source.back() >= '0' && source.back() <= '9' &&
           source.size() > Lower(WallpaperName(1)).size())
      source.pop_back();
    for (int p = 1; p <= kPaletteCount; ++p)
      if (source == Lower(WallpaperName(p))) return *palette = p, true;
    Bytes background, wallpaper;
    std::string why;
    if (!ReadSisBlob(*file_, *sis_, record->blobs.front(), kMaxThemeMbmBytes, &background, &why))
      return Bad(Tr("{1} in it cannot be read: its data {2}", {"Backgroundimage.mbm", why}));
    for (int p = 1; p <= kPaletteCount; ++p) {
      const SisRecord* candidate = Find(Lower(WallpaperName(p)));
      if (ReadSisBlob(*file_, *sis_, candidate->blobs.front(), kMaxThemeMbmBytes, &wallpaper, &why) &&
          wallpaper == background)
        return *palette = p, true;
    }
    return Bad(Tr("its background image is none of Wallpaper1.mbm to Wallpaper4.mbm"));
  }

  const Bytes* file_ = nullptr;
  const SisContents* sis_ = nullptr;
  const std::string& path_;
  Error* err_;
  std::map<std::string, const SisRecord*> files_;  // by lower-case last element
};

}  // namespace

bool ReadSisTheme(const Bytes& file, const std::string& path, SisTheme* out, Error* err) {
  SisTheme read;
  if (!Reader(path, err).Read(file, &read)) return false;
  *out = std::move(read);
  return true;
}

bool ReadSisThemeFile(const std::string& path, SisTheme* out, Error* err) {
  Bytes file;
  if (!ReadWholeFile(path, &file, err, kMaxThemeFileBytes)) return false;
  return ReadSisTheme(file, path, out, err);
}

void ApplySisTheme(Theme& theme, const SisTheme& read) {
  TextOptions options;
  options.lines_text = read.lines_text();
  for (int p = 1; p <= kPaletteCount; ++p) {
    Image screen_image = read.screens[p - 1];
    Surface& screen = theme.screen(p);
    // An image already in memory: assigning it cannot fail.
    screen.AssignPicture(StoredPicture(screen_image), nullptr);
    DrawDecorations(theme, p, options);
    // The separator row is part of the top picture as saved; the import's
    // own one would replace a different one.
    HDC top_dc = CreateImageDC(&screen_image);
    BitBlt(screen.dc(), 0, kSeparatorRow, kScreenWidth, 1, top_dc, 0, kSeparatorRow, SRCCOPY);
    ReleaseImageDC(top_dc);
    // The picture imported before is gone: moving or zooming has nothing to
    // place until a new one is imported.
    theme.placed(p).Reset(nullptr);
    screen.Refresh();
  }
}

bool IsThemeFile(const std::string& path) {
  return path.size() >= 4 && Lower(path.substr(path.size() - 4)) == ".sis";
}

}  // namespace sz
