#include "pet/rescue_result.h"

#include "pet/stat_table.h"

namespace pet {

namespace {

// "energy, fullness, fatness, catnipped and horniness"
std::string RescueTargetNames() {
  std::string names;
  for (std::size_t i = 0; i < RescueTargets.size(); ++i) {
    if (i > 0) names += i + 1 == RescueTargets.size() ? " and " : ", ";
    names += StatTable[RescueTargets[i]].Label + 1;  // without the label's leading space
  }
  return names;
}

// Why neglect that no stat has room for stays: dropping it, as a rescue
// does where it knows the game's checksums, would break them here.
std::string WhyItStays(const std::string& what) {
  return RescueTargetNames() + " are full, and " + what +
         " cannot be dropped, as Pellorin does not know this pet file's layout well enough to "
         "keep its checksum right, and the game refuses a pet whose checksum is wrong";
}

constexpr char RescueAgain[] = " (rescue it again once those stats have dropped)";

// What became of the neglect, for a rescue that left some.
std::string NeglectLeftProblem(const RescueResult& rescue, bool written) {
  const std::string neglect = std::to_string(rescue.Neglect);
  const std::string left = std::to_string(rescue.Left);
  switch (rescue.Outcome) {
    case RescueOutcome::PartlyCleared:
      return "only " + std::to_string(rescue.Neglect - rescue.Left) + " of its " + neglect +
             " neglect could be moved: " + WhyItStays("the other " + left) +
             (written ? "; the pet file was written with neglect " + left + RescueAgain
                      : std::string("; dry run, nothing was written"));
    case RescueOutcome::NoRoom:
      return "none of its " + neglect + " neglect could be moved: " + WhyItStays("it") +
             "; the pet file was left as it was" + RescueAgain;
    case RescueOutcome::MarkersInTheWay:
      return "its neglect could not be moved: the new stats would change bytes that mark out the "
             "sections of the pet file, and the game would then refuse the pet; the pet file was "
             "left as it was";
    case RescueOutcome::NoNeglect:
    case RescueOutcome::Cleared:
      break;
  }
  return "";
}

}  // namespace

void CheckNeglectCleared(const std::string& path, const RescueResult& rescue, bool written) {
  const std::string problem = NeglectLeftProblem(rescue, written);
  if (problem.empty()) return;
  // No system call failed: the neglect did not fit where it had to go.
  const std::error_code code = std::make_error_code(std::errc::result_out_of_range);
  if (rescue.Outcome == RescueOutcome::PartlyCleared && written) {
    throw NeglectPartlyMoved(code, path + ": " + problem);
  }
  throw NeglectLeft(code, path + ": " + problem);
}

}  // namespace pet
