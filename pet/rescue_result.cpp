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
// does where it knows the game's checksums, could break them here.
std::string WhyItStays(const std::string& what) {
  std::string names = RescueTargetNames();
  names.front() = static_cast<char>(names.front() - 'a' + 'A');
  return ". " + names + " are full, and dropping " + what +
         " could break the checksum of a file whose layout Pellorin does not know";
}

constexpr char RescueAgain[] = " (rescue it again once those stats have dropped)";

// What became of the neglect, for a rescue that left some: what happened,
// then why.
std::string NeglectLeftProblem(const RescueResult& rescue, bool written) {
  const std::string neglect = std::to_string(rescue.Neglect);
  const std::string left = std::to_string(rescue.Left);
  switch (rescue.Outcome) {
    case RescueOutcome::PartlyCleared:
      if (!written) {
        return "only " + std::to_string(rescue.Neglect - rescue.Left) + " of its " + neglect +
               " neglect could be moved; dry run, nothing was written" + WhyItStays("the rest");
      }
      return "only " + std::to_string(rescue.Neglect - rescue.Left) + " of its " + neglect +
             " neglect could be moved; the pet file was written with neglect " + left +
             WhyItStays("the rest") + RescueAgain;
    case RescueOutcome::NoRoom:
      return "none of its " + neglect + " neglect could be moved; the pet file was left as it was" +
             WhyItStays("it") + RescueAgain;
    case RescueOutcome::MarkersInTheWay:
      return "its neglect could not be moved; the pet file was left as it was. Moving it would "
             "change bytes that mark out the sections of the pet file, or move bytes from one "
             "section to another";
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
