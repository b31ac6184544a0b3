#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

namespace front::qt {

// Where a window of the given size goes so that it is wholly inside area:
// wanted where it fits there, else moved just enough; a window larger than
// the area keeps its top left corner inside it.
QPoint PlaceOnScreen(QPoint wanted, QSize size, const QRect& area);

// Where a resizable window's frame goes so that it is wholly inside area: cut
// down to the area's size where it is larger, then placed as PlaceOnScreen
// does.
QRect FitOnScreen(const QRect& frame, const QRect& area);

// The part of the screen at a point that windows may cover.
using ScreenArea = std::function<QRect(QPoint point)>;

// The screen's own: its available area, without panels and docks.
QRect AvailableScreenArea(QPoint point);

}  // namespace front::qt
