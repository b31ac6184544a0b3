/*
 * Clamps a window's position into a screen area, each axis on its own, and finds that area for a
 * point.
 */
#include "front/qt/on_screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace front::qt {

namespace {

int FitInto(int wanted, int length, int first, int areaLength) {
  // In an area 1000 long from 0, a length of 300 makes last 700, so wanted 900 becomes 700.
  const int last = first + areaLength - length;
  // std::max last, so that a window too large for the area starts at first.
  return std::max(first, std::min(wanted, last));
}

}  // namespace

QPoint PlaceOnScreen(QPoint wanted, QSize size, const QRect& area) {
  return {FitInto(wanted.x(), size.width(), area.left(), area.width()),
          FitInto(wanted.y(), size.height(), area.top(), area.height())};
}

QRect FitOnScreen(const QRect& frame, const QRect& area) {
  const QSize size = frame.size().boundedTo(area.size());
  return {PlaceOnScreen(frame.topLeft(), size, area), size};
}

QRect AvailableScreenArea(QPoint point) {
  QScreen* screen = QGuiApplication::screenAt(point);
  // A point off every screen falls back to the primary one; without any, the empty result means
  // nothing to fit.
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

}  // namespace front::qt
