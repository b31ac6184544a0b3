#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace front {

// Where a window of the given size goes so that it is wholly inside area:
// wanted where it fits there, else moved just enough; a window larger than
// the area keeps its top left corner inside it.
QPoint PlaceOnScreen(QPoint wanted, QSize size, const QRect& area);

}  // namespace front
