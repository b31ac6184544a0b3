#pragma once

#include <QString>

class QWidget;

namespace front {

// The modal error box: the text, the caption, an error icon and one OK button.
void ShowErrorBox(QWidget* parent, const QString& caption, const QString& text);

// The error box for a failure, captioned with the application title.
void ShowFailure(QWidget* parent, const QString& text);

}  // namespace front
