// window_in_picture SCREEN.png WINDOW.png X Y
//
// Whether a picture of a whole screen shows the window of another picture
// with its top left corner at X, Y: the same size of screen is not asked,
// every pixel of the window is. Says what differs and ends with status 1
// when it does, 2 for a usage error.
#include <QImage>
#include <QTextStream>
#include <cstdlib>

int main(int argc, char* argv[]) {
  QTextStream err(stderr);
  if (argc != 5) {
    err << "Usage: window_in_picture SCREEN.png WINDOW.png X Y\n";
    return 2;
  }
  const QImage screen =
      QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  const QImage window =
      QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
  const QPoint at(std::atoi(argv[3]), std::atoi(argv[4]));
  if (screen.isNull() || window.isNull()) {
    err << "window_in_picture: cannot read " << (screen.isNull() ? argv[1] : argv[2]) << '\n';
    return 1;
  }
  const QRect place(at, window.size());
  if (!screen.rect().contains(place)) {
    err << "window_in_picture: a window of " << window.width() << "x" << window.height() << " at "
        << at.x() << "," << at.y() << " does not fit the screen of " << screen.width() << "x"
        << screen.height() << '\n';
    return 1;
  }
  int differing = 0;
  QPoint first;
  for (int y = 0; y < window.height(); ++y) {
    for (int x = 0; x < window.width(); ++x) {
      if (screen.pixel(at + QPoint(x, y)) == window.pixel(x, y)) continue;
      if (differing++ == 0) first = QPoint(x, y);
    }
  }
  if (differing > 0) {
    err << "window_in_picture: " << differing << " of " << window.width() * window.height()
        << " pixels of the window differ at " << at.x() << "," << at.y() << ", the first at "
        << first.x() << "," << first.y() << " in the window\n";
    return 1;
  }
  return 0;
}
