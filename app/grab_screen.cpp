// sz_grab_screen OUT.png: waits for a window to appear on the X display, then
// saves the screen cut to that window. Meant for an otherwise empty display
// (Xvfb with a black root, no window manager), as scripts/screenshot.sh sets
// it up; the window is found as whatever differs from the root's colour.
#include <algorithm>
#include <cstdio>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

namespace {

// The smallest rectangle holding every pixel that differs from the corner's.
QRect Content(const QImage& screen) {
  const QRgb root = screen.pixel(screen.width() - 1, screen.height() - 1);
  int left = screen.width(), top = screen.height(), right = -1, bottom = -1;
  for (int y = 0; y < screen.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    for (int x = 0; x < screen.width(); ++x) {
      if (row[x] == root) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: sz_grab_screen OUT.png\n");
    return 2;
  }
  // Two grabs in a row that agree: the window is up and done painting.
  QElapsedTimer clock;
  clock.start();
  QImage last;
  while (clock.elapsed() < 20000) {
    QImage shot = app.primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    QRect content = Content(shot);
    if (!content.isEmpty()) {
      QImage cut = shot.copy(content);
      if (cut == last) {
        if (!cut.save(argv[1])) {
          std::fprintf(stderr, "sz_grab_screen: couldn't write '%s'\n", argv[1]);
          return 1;
        }
        std::printf("%s: %dx%d at %d,%d\n", argv[1], cut.width(), cut.height(), content.x(),
                    content.y());
        return 0;
      }
      last = cut;
    }
    QThread::msleep(300);
  }
  std::fprintf(stderr, "sz_grab_screen: no window appeared\n");
  return 1;
}
