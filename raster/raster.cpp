#include "raster/raster.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace sz {

namespace {

struct Bitmap {
  Image image;
  HDC selected_in = 0;  // the memory context holding it, if any
  bool stock = false;   // the 1 x 1 image every new memory context starts with
};

struct Context {
  Image* target = nullptr;   // where drawing goes
  HBITMAP selected = 0;      // memory contexts: the image selected in
  bool scratch = false;      // made by CreateCompatibleDC
  Colour background = kWhite;
  Colour text = kBlack;
};

// The object table. Handles never repeat within a run, so a stale handle is
// simply unknown.
struct Table {
  Table() { stock = AddBitmap(Image::Make(1, 1, kBlack, PixelFormat::kMono), true); }
  std::uint32_t next = 1;
  HBITMAP stock = 0;  // shared by every memory context, never deleted
  std::unordered_map<HDC, Context> contexts;
  std::unordered_map<HBITMAP, std::unique_ptr<Bitmap>> bitmaps;
  int live_scratch = 0;

  Context* FindContext(HDC h) {
    auto it = contexts.find(h);
    return it == contexts.end() ? nullptr : &it->second;
  }
  Bitmap* FindBitmap(HBITMAP h) {
    auto it = bitmaps.find(h);
    return it == bitmaps.end() ? nullptr : it->second.get();
  }
  HBITMAP AddBitmap(Image image, bool stock) {
    HBITMAP h = next++;
    auto b = std::make_unique<Bitmap>();
    b->image = std::move(image);
    b->stock = stock;
    bitmaps.emplace(h, std::move(b));
    if (!stock) ++live_scratch;
    return h;
  }
};

Table& table() {
  static Table t;
  return t;
}

// The source pixel as the destination sees it, after format conversion.
inline Colour Convert(Colour s, PixelFormat from, const Context& src, PixelFormat to,
                      const Context& dst) {
  if (from == to) return s;
  if (to == PixelFormat::kMono) return s == src.background ? kWhite : kBlack;
  return s == kWhite ? dst.background : dst.text;
}

}  // namespace

bool BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
            std::uint32_t rop) {
  Table& t = table();
  Context* d = t.FindContext(dst);
  Context* s = t.FindContext(src);
  if (!d || !s || !d->target || !s->target) return false;
  if (rop != SRCCOPY && rop != NOTSRCCOPY && rop != MERGEPAINT && rop != SRCAND) return false;
  Image& di = *d->target;
  const Image& si = *s->target;

  // Clip the rectangle against both images; the offsets move together.
  int left = std::max({0, -x, -src_x});
  int top = std::max({0, -y, -src_y});
  int right = std::min({width, di.width - x, si.width - src_x});
  int bottom = std::min({height, di.height - y, si.height - src_y});
  if (left >= right || top >= bottom) return true;

  // Within one image the rectangles may overlap: like memmove, rows are
  // walked away from the destination's side (bottom-up when it lies below
  // the source) and, within a shared row, pixels too, so every source pixel
  // is read before anything is written over it. Different rows never share
  // pixels, and different images never overlap.
  const bool same = &di == &si;
  const bool rows_up = same && y > src_y;
  const bool pixels_left = same && y == src_y && x > src_x;
  const int n = right - left;
  // The operation and the conversion are picked once, outside the loops.
  auto walk = [&](auto convert, auto op) {
    for (int k = 0; k < bottom - top; ++k) {
      const int j = rows_up ? bottom - 1 - k : top + k;
      const Colour* sr = si.Row(src_y + j) + src_x + left;
      Colour* dr = di.Row(y + j) + x + left;
      if (pixels_left) {
        for (int i = n - 1; i >= 0; --i) dr[i] = op(dr[i], convert(sr[i]));
      } else {
        for (int i = 0; i < n; ++i) dr[i] = op(dr[i], convert(sr[i]));
      }
    }
  };
  auto with_op = [&](auto convert) {
    switch (rop) {
      case SRCCOPY: return walk(convert, [](Colour, Colour sv) { return sv; });
      case NOTSRCCOPY: return walk(convert, [](Colour, Colour sv) { return ~sv & kColourMask; });
      case MERGEPAINT: return walk(convert, [](Colour dv, Colour sv) { return (dv | ~sv) & kColourMask; });
      default: return walk(convert, [](Colour dv, Colour sv) { return dv & sv; });  // SRCAND
    }
  };
  if (si.format == di.format) {
    with_op([](Colour sv) { return sv; });
  } else {
    with_op([&](Colour sv) { return Convert(sv, si.format, *s, di.format, *d); });
  }
  return true;
}

HDC CreateCompatibleDC(HDC /*like*/) {
  Table& t = table();
  HDC h = t.next++;
  Context c;
  c.scratch = true;
  c.selected = t.stock;
  c.target = &t.FindBitmap(t.stock)->image;
  t.contexts.emplace(h, c);
  ++t.live_scratch;
  return h;
}

HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bits_per_pixel,
                     const void* /*bits*/) {
  if (planes != 1 || bits_per_pixel != 1 || width < 0 || height < 0) return 0;
  return table().AddBitmap(Image::Make(width, height, kBlack, PixelFormat::kMono), false);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  Table& t = table();
  Context* c = t.FindContext(dc);
  if (!c || !c->target || width < 0 || height < 0) return 0;
  return t.AddBitmap(Image::Make(width, height, kBlack, c->target->format), false);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  Table& t = table();
  Context* c = t.FindContext(dc);
  Bitmap* b = t.FindBitmap(object);
  if (!c || !c->scratch || !b) return 0;
  if (!b->stock && b->selected_in != 0 && b->selected_in != dc) return 0;  // one at a time
  HBITMAP previous = c->selected;
  if (Bitmap* old = t.FindBitmap(previous); old && !old->stock) old->selected_in = 0;
  if (!b->stock) b->selected_in = dc;
  c->selected = object;
  c->target = &b->image;
  return previous;
}

Colour SetBkColor(HDC dc, Colour colour) {
  Context* c = table().FindContext(dc);
  if (!c) return CLR_INVALID;
  Colour previous = c->background;
  c->background = colour & kColourMask;
  return previous;
}

Colour SetTextColor(HDC dc, Colour colour) {
  Context* c = table().FindContext(dc);
  if (!c) return CLR_INVALID;
  Colour previous = c->text;
  c->text = colour & kColourMask;
  return previous;
}

bool DeleteObject(HGDIOBJ object) {
  Table& t = table();
  Bitmap* b = t.FindBitmap(object);
  if (!b || b->stock || b->selected_in != 0) return false;
  t.bitmaps.erase(object);
  --t.live_scratch;
  return true;
}

bool DeleteDC(HDC dc) {
  Table& t = table();
  Context* c = t.FindContext(dc);
  if (!c || !c->scratch) return false;
  // An image still selected stays alive, as on the platform, and can now be
  // deleted.
  if (Bitmap* b = t.FindBitmap(c->selected); b && !b->stock) b->selected_in = 0;
  t.contexts.erase(dc);
  --t.live_scratch;
  return true;
}

int LiveScratchObjects() { return table().live_scratch; }

HDC CreateImageDC(Image* image) {
  Table& t = table();
  HDC h = t.next++;
  Context c;
  c.target = image;
  t.contexts.emplace(h, c);
  return h;
}

void RebindImageDC(HDC dc, Image* image) {
  if (Context* c = table().FindContext(dc)) c->target = image;
}

void ReleaseImageDC(HDC dc) {
  Table& t = table();
  Context* c = t.FindContext(dc);
  if (c && !c->scratch) t.contexts.erase(dc);
}

}  // namespace sz
