// The click runner every window uses, and the failure texts every front end
// shows: the button is off while the command runs and back after it, keeps
// the focus it had, and a failure is shown once, after the button is back.
#include "front/click_runner.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "pet/pet_error.h"
#include "pet/rescue_result.h"

namespace {

// A button that logs what the runner does to it, in order.
struct LoggedButton {
  bool focused = false;
  bool enabled = true;
  std::vector<std::string> log;

  front::ClickButton Button() {
    return {[this] { return focused; },
            [this](bool on) {
              enabled = on;
              log.push_back(on ? "enable" : "disable");
              if (!on) focused = false;  // a disabled button loses the focus
            },
            [this] {
              focused = true;
              log.push_back("focus");
            }};
  }
};

struct ClickCase {
  const char* name;
  bool focusedBefore;
  std::function<void()> command;
  std::vector<std::string> expectedLog;
};

void PrintTo(const ClickCase& click, std::ostream* out) { *out << click.name; }

class Click : public testing::TestWithParam<ClickCase> {};

TEST_P(Click, RunsWithTheButtonOffAndShowsAFailureAfterwards) {
  LoggedButton logged;
  logged.focused = GetParam().focusedBefore;
  front::RunClick(
      logged.Button(),
      [&] {
        EXPECT_FALSE(logged.enabled) << "the button must be off while the command runs";
        logged.log.push_back("command");
        GetParam().command();
      },
      [&](const front::Failure& failure) {
        EXPECT_TRUE(logged.enabled) << "the failure is shown once the button is back";
        logged.log.push_back("show " + failure.Text);
      });
  EXPECT_EQ(logged.log, GetParam().expectedLog);
  EXPECT_TRUE(logged.enabled);
  EXPECT_EQ(logged.focused, GetParam().focusedBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, Click,
    testing::Values(
        ClickCase{"SuccessKeepsTheFocus", true, [] {}, {"disable", "command", "enable", "focus"}},
        ClickCase{"SuccessWithoutFocusTakesNone", false, [] {}, {"disable", "command", "enable"}},
        ClickCase{
            "PetFileErrorShowsItsDescription",
            true,
            [] { throw pet::Refusal(std::errc::invalid_argument, "Rex.pet", "is not a pet file"); },
            {"disable", "command", "enable", "focus", "show Rex.pet: is not a pet file"}},
        ClickCase{
            "FailureWithoutDescriptionShowsTheUnknownText",
            false,
            [] { throw 42; },
            {"disable", "command", "enable", std::string("show ") + front::UnknownFailureText}}),
    [](const testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

TEST(RunCommand, ReturnsNothingWhenTheCommandSucceeds) {
  bool ran = false;
  EXPECT_EQ(front::RunCommand([&] { ran = true; }), std::nullopt);
  EXPECT_TRUE(ran);
}

TEST(RunCommand, DescribesEveryFailureTheWayTheWindowsDo) {
  EXPECT_EQ(front::RunCommand([] { throw std::runtime_error("disk gone"); }),
            front::Failure{"disk gone"});
  EXPECT_EQ(front::RunCommand([] { throw "not an exception"; }),
            front::Failure{front::UnknownFailureText});
}

// Of the rescues that leave neglect in the pet, only the one that wrote
// what could move is a warning: the pet is safer than before. The rest, and
// every other failure, are errors.
struct KindCase {
  const char* name;
  pet::RescueOutcome outcome;
  bool written;
  front::FailureKind kind;
};

void PrintTo(const KindCase& kind, std::ostream* out) { *out << kind.name; }

class FailureKind : public testing::TestWithParam<KindCase> {};

TEST_P(FailureKind, IsDecidedByWhatTheRescueDid) {
  const pet::RescueResult rescue{GetParam().outcome, 255, 245};
  const std::optional<front::Failure> failure =
      front::RunCommand([&] { pet::CheckNeglectCleared("Rex.pet", rescue, GetParam().written); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->Text.starts_with("Rex.pet: ")) << failure->Text;
  EXPECT_EQ(failure->Kind, GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Rescues, FailureKind,
    testing::Values(KindCase{"PartlyMovedAndWritten", pet::RescueOutcome::PartlyCleared, true,
                             front::FailureKind::Warning},
                    KindCase{"PartlyMovedInADryRun", pet::RescueOutcome::PartlyCleared, false,
                             front::FailureKind::Error},
                    KindCase{"NoneMovable", pet::RescueOutcome::NoRoom, false,
                             front::FailureKind::Error},
                    KindCase{"MarkersInTheWay", pet::RescueOutcome::MarkersInTheWay, false,
                             front::FailureKind::Error}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

TEST(FailureKindOfOtherFailures, IsAnError) {
  EXPECT_EQ(front::RunCommand([] {
              throw pet::Refusal(std::errc::invalid_argument, "Rex.pet", "is not a pet file");
            })->Kind,
            front::FailureKind::Error);
  EXPECT_EQ(front::RunCommand([] { throw 42; })->Kind, front::FailureKind::Error);
}

}  // namespace
