#pragma once

#include <QWidget>
#include <functional>

namespace gui_test {

// Runs opens(), which shows a modal dialog and waits for it, and answers the
// dialog with answer() as soon as it is up. A watchdog closes any modal
// dialog still open after half a minute, so a test fails instead of hanging.
// True when answer() ran.
bool AnswerModal(const std::function<void()>& opens, const std::function<void(QWidget*)>& answer);

}  // namespace gui_test
