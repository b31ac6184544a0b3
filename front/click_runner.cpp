/*
 * Turns what a command throws into a Failure value that a window can show. RunClick runs the
 * command through RunCommand, which passes a caught exception to DescribeFailure for its text and
 * kind.
 */
#include "front/click_runner.h"

#include "pet/rescue_result.h"

namespace front {

// The pointer must not be null: rethrowing a null one is undefined.
std::string FailureDescription(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return UnknownFailureText;
  }
}

Failure DescribeFailure(const std::exception_ptr& failure) {
  FailureKind kind = FailureKind::Error;
  try {
    // Rethrowing is how the type behind an exception_ptr can be examined.
    std::rethrow_exception(failure);
  } catch (const pet::NeglectPartlyMoved&) {
    kind = FailureKind::Warning;
  } catch (...) {
    // Every other failure is an error.
  }
  return {FailureDescription(failure), kind};
}

std::optional<Failure> RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (...) {
    return DescribeFailure(std::current_exception());
  }
  return std::nullopt;
}

void RunClick(const ClickButton& button, const std::function<void()>& command,
              const std::function<void(const Failure& failure)>& showFailure) {
  // Read before disabling, which can take the focus away.
  const bool hadFocus = button.HasFocus();
  button.Enable(false);
  const std::optional<Failure> failure = RunCommand(command);
  // Reached even when the command throws, since RunCommand returns the failure instead.
  button.Enable(true);
  if (hadFocus) button.TakeFocus();
  if (failure) showFailure(*failure);
}

}  // namespace front
