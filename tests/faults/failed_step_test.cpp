// A failure at each step of a save, on every system: the pet file keeps
// its old bytes, no temporary file stays behind, and the message says what
// failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pet/pet_error.h"
#include "pet/pet_image.h"
#include "pet/redistribute_neglect.h"
#include "pet/save_pet.h"
#include "tests/faults/fault_support.h"

namespace {

using namespace testing_support;
using namespace fault_support;
using pet::SaveStep;

struct Fault {
  const char* name;
  SaveStep step;
  int occurrence;  // fail the step the nth time it runs
  int error;
  const char* action;           // what the message says could not be done
  const char* consequence;      // and what it says that leaves, if anything
  bool cannotExchange = false;  // a file system that can only rename over the pet
  // A file system without leases, where the pet file is read again before
  // the replace.
  bool unguarded = false;
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class FailedStep : public testing::TestWithParam<Fault> {
 protected:
  // A loaded and rescued pet, about to be saved.
  void SetUp() override {
    WriteFile(path_, OldPet());
    // Group writing, which a new file does not start with: the save sets
    // the mode bits.
    if (HasPosixModes()) {
      std::filesystem::permissions(path_, std::filesystem::perms(0664));
    }
    {
      StepHook noGuard([](SaveStep step) {
        return step == SaveStep::GuardAgainstWriters && GetParam().unguarded ? EINVAL : 0;
      });
      pet::LoadPet(path_);
    }
    ASSERT_EQ(pet::RedistributeNeglect().Outcome, pet::RescueOutcome::Cleared);
  }
  TempDir dir_;
  const std::string path_ = dir_.File("Whiskers.pet");
};

TEST_P(FailedStep, LeavesTheOldPetNoTemporaryAndSaysWhatFailed) {
  const Fault fault = GetParam();
  int seen = 0;
  {
    StepHook hook([&](SaveStep step) {
      if (step == SaveStep::Exchange && fault.cannotExchange) return ENOTSUP;
      return step == fault.step && ++seen == fault.occurrence ? fault.error : 0;
    });
    try {
      pet::SavePet(path_);
      ADD_FAILURE() << "the save did not fail";
    } catch (const pet::PetFileError& failure) {
      EXPECT_EQ(failure.code().value(), fault.error);
      std::string expected = path_ + ": cannot " + fault.action + ": " +
                             std::strerror(fault.error) + " (error " + std::to_string(fault.error) +
                             ")";
      if (*fault.consequence != '\0') expected += std::string("; ") + fault.consequence;
      EXPECT_EQ(std::string(failure.what()), expected);
    }
  }
  EXPECT_EQ(ReadFile(path_), OldPet());
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});

  // Nothing is left half done: the next try saves the rescued pet.
  pet::SavePet(path_);
  EXPECT_EQ(ReadFile(path_), NewPet());
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"Whiskers.pet"});
}

// The steps of every system's save, and on POSIX the setting of the mode
// (Windows files keep attributes and an access list instead).
std::vector<Fault> EveryStep() {
  // A full disk, or any failed write, leaves the pet file as it was, and says so.
  static constexpr char AsItWas[] = "the pet file is as it was";
  std::vector<Fault> faults{
      Fault{"CreateTemporary", SaveStep::CreateTemporary, 1, EROFS,
            "create a temporary file in the pet file's folder", ""},
      Fault{"FirstBlockFirstByte", SaveStep::WriteBlock, 1, EIO, "write the new copy of the pet",
            AsItWas},
      Fault{"MiddleBlockFullDisk", SaveStep::WriteBlock, 2, ENOSPC, "write the new copy of the pet",
            AsItWas},
      Fault{"LastBlock", SaveStep::WriteBlock, 3, EFBIG, "write the new copy of the pet", AsItWas},
      Fault{"FlushToDiskFullDisk", SaveStep::SyncToDisk, 1, ENOSPC,
            "flush the new copy of the pet to disk", AsItWas},
      Fault{"CheckUnchanged", SaveStep::CheckUnchanged, 1, EACCES,
            "check whether the pet file changed since it was opened", "", false, true},
      // The mark of an unfinished copy that cannot come off would go with
      // the new pet into the pet file.
      Fault{"UnmarkTemporary", SaveStep::UnmarkTemporary, 1, EIO,
            "give the new pet file the time of its save", AsItWas},
      Fault{"Exchange", SaveStep::Exchange, 1, EBUSY, "replace the pet file", ""}};
  if (HasPosixModes()) {
    faults.push_back(
        {"CopyMode", SaveStep::CopyMode, 1, EPERM, "give the new pet file its permissions", ""});
    // Where nothing exchanges, the pet file is moved aside, then the new pet
    // brought to its free name; that failing, the pet file is put back.
    faults.push_back({"MoveAsideWhereNothingExchanges", SaveStep::MoveAside, 1, EIO,
                      "move the pet file aside", "", true});
    faults.push_back({"BringInWhereNothingExchanges", SaveStep::BringIn, 1, ENOSPC,
                      "put the rescued pet in place of the pet file", "", true});
  } else {
    // Windows renames over the pet file.
    faults.push_back({"RenameWhereNothingExchanges", SaveStep::Rename, 1, EBUSY,
                      "replace the pet file", "", true});
  }
  return faults;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, FailedStep, testing::ValuesIn(EveryStep()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
