#pragma once

#include <QStringList>

namespace front {

// The lines the memo shows until the first click; several end in a space.
// The last one is the contact address the build was configured with.
QStringList WelcomeLines();

// The two labels under the memo.
QString CreditText();
QString AcknowledgementText();

}  // namespace front
