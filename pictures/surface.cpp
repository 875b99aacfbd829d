/*
 * Keeps a picture in one of two forms, a file decoded on demand or an image in memory, and gives
 * both the same decode and save calls. A surface pairs such a stored picture with the image being
 * drawn on. Assigning decodes just the visible corner into the drawn image, while saving goes back
 * to the stored picture and so is not cut to the surface's size. Drawing reaches the stored
 * picture only through a snapshot.
 */
#include "pictures/surface.h"

#include <algorithm>

#include "pictures/bmp_write.h"
#include "os/translate.h"

namespace sz {

int StoredPicture::width() const {
  return file_ ? file_->width() : image_ ? image_->width : 0;
}

int StoredPicture::height() const {
  return file_ ? file_->height() : image_ ? image_->height : 0;
}

bool StoredPicture::DecodeTopLeft(int max_width, int max_height, Image* out, Error* err) const {
  if (file_) return file_->DecodeTopLeft(max_width, max_height, kSurfaceBackground, out, err);
  // With neither file nor image, width() and height() are 0, so the result is an empty image, the
  // loop never touches image_, and the call succeeds.
  Image img = Image::Make(std::min(max_width, width()), std::min(max_height, height()));
  for (int y = 0; y < img.height; ++y)
    std::copy_n(image_->Row(y), img.width, img.Row(y));
  *out = std::move(img);
  return true;
}

bool StoredPicture::EncodeBmp(const std::string& path, Bytes* out, Error* err) const {
  if (image_) {
    *out = EncodeBmp24(*image_);
    return true;
  }
  if (!file_) return Fail(err, "save", path, Tr("there is no picture to save"));
  Image whole;
  if (!file_->DecodeAll(kSurfaceBackground, &whole, err)) return false;
  *out = EncodeBmp24(whole);
  return true;
}

bool StoredPicture::DecodeBands(int band_rows, RowSink& sink, Error* err) const {
  if (file_) return file_->DecodeBands(band_rows, kSurfaceBackground, sink, err);
  // An image in memory is handed on in copies, which the sink may keep.
  const int w = width(), h = height();
  // A step of 0 would never advance the loop below.
  band_rows = std::max(band_rows, 1);
  sink.Begin(w, h);
  for (int first = 0; first < h; first += band_rows) {
    // The last band may be shorter: 10 rows in bands of 4 arrive as 4, 4 and 2.
    Image band = Image::Make(w, std::min(band_rows, h - first));
    for (int y = 0; y < band.height; ++y) std::copy_n(image_->Row(first + y), w, band.Row(y));
    if (!sink.TakeBand(first, band)) return false;
  }
  return true;
}

bool StoredPicture::SaveBmp(const std::string& path, Error* err) const {
  if (empty()) return Fail(err, "save", path, Tr("there is no picture to save"));
  return SaveBmp24Bands(
      path, width(), height(),
      [&](int band_rows, RowSink& sink, Error* e) { return DecodeBands(band_rows, sink, e); }, err);
}

Surface::Surface(int outer_width, int outer_height)
    : outer_width_(outer_width),
      outer_height_(outer_height),
      drawn_(Image::Make(outer_width - 2, outer_height - 2, kSurfaceBackground)),
      dc_(CreateImageDC(&drawn_)) {}

// The context holds a bare pointer to drawn_, so it must go before that member is destroyed.
Surface::~Surface() { ReleaseImageDC(dc_); }

void Surface::SetOuterSize(int outer_width, int outer_height) {
  outer_width_ = outer_width;
  outer_height_ = outer_height;
  Image resized = Image::Make(outer_width - 2, outer_height - 2, kSurfaceBackground);
  const int w = std::min(resized.width, drawn_.width);
  for (int y = 0; y < std::min(resized.height, drawn_.height); ++y)
    std::copy_n(drawn_.Row(y), w, resized.Row(y));
  drawn_ = std::move(resized);
  RebindImageDC(dc_, &drawn_);
  // Sent last, so listeners already see the new size and pixels.
  Notify(Event::kResize);
}

bool Surface::AssignPicture(StoredPicture picture, Error* err) {
  // Only the part that lands in the drawable area is decoded.
  Image corner;
  // The corner is never larger than the drawn image, so the row copies below stay in bounds.
  if (!picture.DecodeTopLeft(drawn_.width, drawn_.height, &corner, err)) return false;
  std::fill(drawn_.pixels.begin(), drawn_.pixels.end(), kSurfaceBackground);
  for (int y = 0; y < corner.height; ++y)
    std::copy_n(corner.Row(y), corner.width, drawn_.Row(y));
  stored_ = std::move(picture);
  return true;
}

int Surface::AddListener(Listener added) {
  // Ids are not reused, so removing an old id cannot hit a later listener.
  const int id = next_listener_id_++;
  more_listeners_.emplace_back(id, std::move(added));
  return id;
}

void Surface::RemoveListener(int id) {
  std::erase_if(more_listeners_, [id](const auto& entry) { return entry.first == id; });
}

void Surface::Notify(Event e) {
  if (listener) listener(*this, e);
  if (more_listeners_.empty()) return;
  // By id, looked up afresh each time: a listener may change the list.
  std::vector<int> ids;
  for (const auto& entry : more_listeners_) ids.push_back(entry.first);
  for (int id : ids) {
    const auto it = std::find_if(more_listeners_.begin(), more_listeners_.end(),
                                 [id](const auto& entry) { return entry.first == id; });
    if (it == more_listeners_.end()) continue;
    Listener call = it->second;  // stays alive if it removes itself
    call(*this, e);
  }
}

// Copies the pixels, so later drawing leaves the snapshot unchanged; the stored picture now has
// the drawable area's size.
void Surface::SnapshotToStored() { stored_ = StoredPicture(drawn_); }

}  // namespace sz
