#pragma once

#include <string>
#include <utility>

#include "front/rescue_command.h"

namespace front {

// A pet file handed to the window instead of chosen in its dialog: named on
// the command line (as "Open with" and a double click name it) or dropped on
// the window. As the command's file chooser it answers with that file at
// once, so that the rescue runs as a click does when the dialog chooses it.
class GivenFile : public FileChooser {
 public:
  explicit GivenFile(std::string path) : path_(std::move(path)) {}
  void SetInitialDir(const std::string& /*folder*/) override {}
  bool Execute() override { return true; }
  std::string FileName() const override { return path_; }

 private:
  std::string path_;
};

}  // namespace front
