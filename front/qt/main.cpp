#include <QEvent>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "build_settings.h"
#include "front/qt/application.h"
#include "front/qt/no_display.h"
#include "front/qt/tform1.h"
#include "pet/interrupt_cleanup.h"

namespace {

// For benchmarks only: with PELLORIN_BENCH_QUIT_AFTER_PAINT=1 the program ends
// with status 0 once the window has been painted for the first time.
class QuitAfterFirstPaint : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      // Queued, so that the paint and its flush to the screen finish first.
      QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                Qt::QueuedConnection);
    }
    return false;
  }
};

constexpr char UsageLine[] = "Usage: pellorin [--help | --version] [--] [PET_FILE]\n";

// What `pellorin --help` prints.
constexpr char Help[] =
    "Opens the window that brings back a pet that ran away in Petz 5:\n"
    "click \"Get runaway back\" and choose the pet's .pet file. Given PET_FILE\n"
    "(as \"Open with\" and a double click on a pet file give it), the window\n"
    "rescues that pet at once, as if it had been chosen in the dialog; a pet\n"
    "file dropped on the window is rescued the same way.\n"
    "\n"
    "  --help     prints this help and exits\n"
    "  --version  prints the version and exits\n"
    "  --         ends the options: what follows is the pet file, even one\n"
    "             whose name starts with '-'\n"
    "\n"
    "The same rescue on the command line: pellorin-cli --help.\n";

// What the command line asks of the program: to print something and end
// with Status, or to open the window, with the pet file to rescue in it.
struct StartRequest {
  std::optional<int> Status;
  std::optional<std::string> PetFile;
};

int Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::perror("pellorin: cannot write to standard output");
  return 1;
}

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "pellorin: %s\n%sTry 'pellorin --help' for more information.\n",
               problem.c_str(), UsageLine);
  return 2;
}

// --help and --version print and end, as desktop programs do, without a
// window and without a display, and so does a mistaken command line.
StartRequest ReadCommandLine(int argc, char* argv[]) {
  StartRequest request;
  bool optionsEnded = false;
  for (int index = 1; index < argc; ++index) {
    const std::string arg = argv[index];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--help") {
      return {Print(std::string(UsageLine) + Help), std::nullopt};
    } else if (!optionsEnded && arg == "--version") {
      return {Print("pellorin " PELLORIN_VERSION "\n"), std::nullopt};
    } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
      return {UsageError("unknown option '" + arg + "'"), std::nullopt};
    } else if (request.PetFile) {
      return {UsageError("only one pet file can be given"), std::nullopt};
    } else {
      request.PetFile = arg;
    }
  }
  return request;
}

// The pet file as the dialog would give it, a full path, so that every
// message names it the same way.
std::string FullPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.string();
}

}  // namespace

int main(int argc, char* argv[]) {
  const StartRequest request = ReadCommandLine(argc, argv);
  if (request.Status) return *request.Status;
  front::qt::NoDisplayExit noDisplay("pellorin");
  // Qt sees the program's name alone: the arguments are Pellorin's.
  int qtArgc = 1;
  front::qt::PellorinApplication app(qtArgc, argv);
  noDisplay.Opened();
  // A session ending mid-save must not leave the temporary copy behind.
  pet::RemoveTemporaryOnInterrupt();
  front::qt::SetUpApplication(app);

  front::qt::TForm1 form;
  front::qt::Form1 = &form;
  QuitAfterFirstPaint quitAfterFirstPaint;
  if (qEnvironmentVariable("PELLORIN_BENCH_QUIT_AFTER_PAINT") == QLatin1String("1")) {
    form.installEventFilter(&quitAfterFirstPaint);
  }
  form.show();
  if (request.PetFile) {
    // Once the loop runs, so that the window is there for the report.
    QMetaObject::invokeMethod(
        &form, [&form, pet = FullPath(*request.PetFile)] { form.OpenPet(pet); },
        Qt::QueuedConnection);
  }

  const int status = front::qt::PellorinApplication::exec();
  front::qt::Form1 = nullptr;
  return status;
}
