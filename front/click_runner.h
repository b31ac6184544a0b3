#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace front {

// What every front end says of a failure that carries no description.
inline constexpr char UnknownFailureText[] = "An unknown failure ended the command.";

// How a failure is shown. A rescue that could move only part of the neglect
// wrote the pet, which is safer than before: a warning. Everything else that
// ends the command is an error.
enum class FailureKind { Error, Warning };

// A caught failure as every front end shows it.
struct Failure {
  std::string Text;
  FailureKind Kind = FailureKind::Error;

  bool operator==(const Failure&) const = default;
};

// The text shown for a caught failure: its description, which the pet file
// core writes in UTF-8 naming the file, or UnknownFailureText.
std::string FailureDescription(const std::exception_ptr& failure);

// The caught failure with its text and its kind, decided by the failure's
// type.
Failure DescribeFailure(const std::exception_ptr& failure);

// Runs command and catches whatever it throws: its failure, or nothing when
// it succeeded. No failure gets past it.
std::optional<Failure> RunCommand(const std::function<void()>& command);

// What the click runner needs of a window's button.
struct ClickButton {
  std::function<bool()> HasFocus;
  std::function<void(bool enabled)> Enable;
  std::function<void()> TakeFocus;
};

// A click on the window's button, the same in every window: the button is
// disabled while the command runs, so that a second click cannot start it
// again while it lets messages run; it is enabled again and keeps the focus
// it had; then a failure is shown.
void RunClick(const ClickButton& button, const std::function<void()>& command,
              const std::function<void(const Failure& failure)>& showFailure);

}  // namespace front
