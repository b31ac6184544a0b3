#include "front/click_runner.h"

namespace front {

std::string FailureDescription(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return UnknownFailureText;
  }
}

std::optional<std::string> RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (...) {
    return FailureDescription(std::current_exception());
  }
  return std::nullopt;
}

void RunClick(const ClickButton& button, const std::function<void()>& command,
              const std::function<void(const std::string& failure)>& showFailure) {
  const bool hadFocus = button.HasFocus();
  button.Enable(false);
  const std::optional<std::string> failure = RunCommand(command);
  button.Enable(true);
  if (hadFocus) button.TakeFocus();
  if (failure) showFailure(*failure);
}

}  // namespace front
