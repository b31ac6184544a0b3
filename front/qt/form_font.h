#pragma once

#include <QFont>

namespace front::qt {

// The window's font, 11 pixels high: "MS Sans Serif" where the machine has
// it, else Liberation Sans Narrow (Debian's fonts-liberation), in which every
// welcome line fits the memo's width on one line.
QFont FormFont();

}  // namespace front::qt
