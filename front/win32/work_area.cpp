#include "front/win32/work_area.h"

namespace front::win32 {

namespace {

// The start of a span of length size moved into [low, high): the far end
// first, then the near one, which wins where the span does not fit.
LONG MovedInto(LONG start, LONG size, LONG low, LONG high) {
  if (start + size > high) start = high - size;
  if (start < low) start = low;
  return start;
}

}  // namespace

RECT MovedInside(const RECT& frame, const RECT& area) {
  const LONG width = frame.right - frame.left;
  const LONG height = frame.bottom - frame.top;
  const LONG left = MovedInto(frame.left, width, area.left, area.right);
  const LONG top = MovedInto(frame.top, height, area.top, area.bottom);
  return {left, top, left + width, top + height};
}

RECT MovedOntoWorkArea(const RECT& frame) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!::GetMonitorInfoW(::MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return frame;
  }
  return MovedInside(frame, monitor.rcWork);
}

}  // namespace front::win32
