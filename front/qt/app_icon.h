#pragma once

#include <QIcon>

namespace front::qt {

// The window's and the application's icon: a pet walking back to its house,
// one 48 x 48 picture in at most 256 colours.
QIcon AppIcon();

}  // namespace front::qt
