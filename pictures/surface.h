// Picture surfaces: the program's stand-in for the window's picture boxes.
//
// A surface has an outer size and a one-pixel frame, so its drawable area is
// two pixels smaller each way. It holds a stored picture (the last picture
// assigned) and a drawn image (what is shown; all drawing goes there).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "os/error.h"
#include "os/file_util.h"
#include "raster/image.h"
#include "pictures/picture_file.h"
#include "raster/raster.h"

namespace sz {

// The system window colour: what a surface is cleared to.
constexpr Colour kSurfaceBackground = kWhite;

// A stored picture: a picture file (decoded when its pixels are needed) or an
// image taken from a drawn image.
class StoredPicture {
 public:
  StoredPicture() = default;
  explicit StoredPicture(std::shared_ptr<const PictureFile> file) : file_(std::move(file)) {}
  explicit StoredPicture(Image image)
      : image_(std::make_shared<const Image>(std::move(image))) {}

  bool empty() const { return !file_ && !image_; }
  // The same picture: the same file or image object (a copy of a stored
  // picture shares them).
  bool SameAs(const StoredPicture& other) const {
    return file_ == other.file_ && image_ == other.image_;
  }
  int width() const;
  int height() const;
  // The top-left corner, at most max_width x max_height.
  bool DecodeTopLeft(int max_width, int max_height, Image* out, Error* err) const;
  // The whole picture into `sink`, in bands of at most `band_rows` rows
  // (see PictureFile::DecodeBands): a picture file is decoded a band at a
  // time, never held whole.
  bool DecodeBands(int band_rows, RowSink& sink, Error* err) const;
  // The whole picture as the bytes of a 24-bit BMP file. `path` names the
  // destination in errors. For small pictures: the file is built in memory.
  bool EncodeBmp(const std::string& path, Bytes* out, Error* err) const;
  // The whole picture as a 24-bit BMP file at `path` (EncodeBmp's bytes),
  // written all or nothing a band of rows at a time, so a picture of any
  // size is saved in a few megabytes.
  bool SaveBmp(const std::string& path, Error* err) const;

 private:
  std::shared_ptr<const PictureFile> file_;
  std::shared_ptr<const Image> image_;
};

class Surface {
 public:
  enum class Event { kRefresh, kBringToFront, kResize };

  Surface(int outer_width, int outer_height);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int outer_width() const { return outer_width_; }
  int outer_height() const { return outer_height_; }
  // The drawable area.
  int width() const { return drawn_.width; }
  int height() const { return drawn_.height; }

  // Sets the outer size in pixels. The drawn image keeps what overlaps the
  // new size; new area is background colour.
  void SetOuterSize(int outer_width, int outer_height);

  // Makes `picture` the stored picture: the drawn image is cleared to the
  // background colour and the picture painted at (0,0), clipped. The picture
  // is decoded first; if that fails, nothing changes and false is returned.
  bool AssignPicture(StoredPicture picture, Error* err);
  // Takes the drawn image as the stored picture (a snapshot).
  void SnapshotToStored();
  const StoredPicture& stored() const { return stored_; }
  bool SaveStoredPicture(const std::string& path, Error* err) const {
    return stored_.SaveBmp(path, err);
  }

  const Image& drawn() const { return drawn_; }
  // The drawing context of the drawn image, for BitBlt.
  HDC dc() const { return dc_; }

  // Notifications for whoever shows the surface (the window). The core only
  // announces them.
  using Listener = std::function<void(Surface&, Event)>;
  void Refresh() { Notify(Event::kRefresh); }
  void BringToFront() { Notify(Event::kBringToFront); }
  // The view that shows the surface in the main window; hears every event
  // first.
  Listener listener;
  // More views of the same surface (a second window): each hears every event
  // after `listener`, in the order added, until removed by the id returned.
  // A listener may add or remove listeners while it is told; one removed
  // during an announcement is not told any more, one added is told from the
  // next.
  int AddListener(Listener added);
  void RemoveListener(int id);

 private:
  void Notify(Event e);
  std::vector<std::pair<int, Listener>> more_listeners_;
  int next_listener_id_ = 1;
  int outer_width_;
  int outer_height_;
  Image drawn_;
  StoredPicture stored_;
  HDC dc_;
};

}  // namespace sz
