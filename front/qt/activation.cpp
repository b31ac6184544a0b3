/*
 * Activates the top-level window around a widget, unless it is hidden or already active.
 */
#include "front/qt/activation.h"

#include <QWidget>

namespace front::qt {

void ActivateAgain(QWidget* parent) {
  if (parent == nullptr) return;
  QWidget* window = parent->window();
  if (window->isVisible() && !window->isActiveWindow()) window->activateWindow();
}

}  // namespace front::qt
