#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace front::qt {

// How the window shows a failure to the user: over the given window, with the
// failure's description.
using ErrorDisplay = std::function<void(QWidget* parent, const QString& text)>;

// The modal error box: the text, the application title as its caption, an
// error icon and one OK button.
void ShowErrorBox(QWidget* parent, const QString& text);

// What the error box says about a caught failure: FailureDescription, read
// as the UTF-8 the pet file core writes.
QString FailureText(const std::exception_ptr& failure);

}  // namespace front::qt
