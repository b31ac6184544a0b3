#pragma once

class QWidget;

namespace front::qt {

// Makes the window of parent the active one again once a modal dialog or
// box over it has closed. Without a window manager nothing else gives it
// back the keyboard focus: the keys would go nowhere, and a screen reader
// would hear of no window and no focus any more. With one it changes
// nothing, as the window is active already or about to be.
void ActivateAgain(QWidget* parent);

}  // namespace front::qt
