#include "pet/other_writers.h"

namespace pet {

namespace {

constexpr char TryAgain[] = "close the game first, then rescue the pet again";

}  // namespace

PetFileError HeldOpenForWriting(const std::string& path) {
  return Refusal(std::errc::device_or_resource_busy, path,
                 std::string("another program has the pet file open for writing (is the game "
                             "still running?), so it was not rescued; ") +
                     TryAgain);
}

PetFileError OpenedForWritingMeanwhile(const std::string& path) {
  return Refusal(std::errc::device_or_resource_busy, path,
                 std::string("another program opened the pet file for writing during the rescue "
                             "(is the game still running?), so it was not overwritten; ") +
                     TryAgain);
}

PetFileError ChangedMeanwhile(const std::string& path) {
  return Refusal(std::errc::device_or_resource_busy, path,
                 std::string("the pet file changed on disk since it was opened (is the game "
                             "still running?), so it was not overwritten; ") +
                     TryAgain);
}

PetFileError OpenedForWritingAsReplaced(const std::string& path) {
  return Refusal(std::errc::device_or_resource_busy, path,
                 "the rescued pet is in place, but another program opened the old pet file for "
                 "writing just as it was replaced (is the game still running?), so what it "
                 "writes there is lost; close the game, then check the pet in it");
}

}  // namespace pet
