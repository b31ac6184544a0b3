#pragma once

#include <QString>
#include <exception>
#include <functional>

#include "front/click_runner.h"

class QWidget;

namespace front::qt {

// How the window shows a failure to the user: over the given window, with the
// failure's description.
using ErrorDisplay = std::function<void(QWidget* parent, const QString& text)>;
// The same, in the form the failure's kind asks for.
using FailureDisplay = std::function<void(QWidget* parent, const QString& text, FailureKind kind)>;

// The modal error box: the text, the application title as its caption, an
// error icon and one OK button.
void ShowErrorBox(QWidget* parent, const QString& text);

// The same box for a failure of the command: with the warning icon for a
// warning, else the error icon.
void ShowFailureBox(QWidget* parent, const QString& text, FailureKind kind);

// What the error box says about a caught failure: FailureDescription, read
// as the UTF-8 the pet file core writes.
QString FailureText(const std::exception_ptr& failure);

}  // namespace front::qt
