#include <QEvent>
#include <cstdio>
#include <cstring>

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

// What `pellorin --help` prints.
constexpr char Usage[] =
    "Usage: pellorin [--help | --version]\n"
    "Opens the window that brings back a pet that ran away in Petz 5:\n"
    "click \"Get runaway back\" and choose the pet's .pet file.\n"
    "\n"
    "  --help     prints this help and exits\n"
    "  --version  prints the version and exits\n"
    "\n"
    "The same rescue on the command line: pellorin-cli --help.\n";

// --help and --version print and end, as desktop programs do, without a
// window and without a display; true when one was given.
bool PrintedInformation(int argc, char* argv[], int& status) {
  if (argc != 2) return false;
  const char* text = nullptr;
  if (std::strcmp(argv[1], "--help") == 0) text = Usage;
  if (std::strcmp(argv[1], "--version") == 0) text = "pellorin " PELLORIN_VERSION "\n";
  if (!text) return false;
  status = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
  if (status != 0) std::perror("pellorin: cannot write to standard output");
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (int status = 0; PrintedInformation(argc, argv, status)) return status;
  front::qt::NoDisplayExit noDisplay("pellorin");
  front::qt::PellorinApplication app(argc, argv);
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

  const int status = front::qt::PellorinApplication::exec();
  front::qt::Form1 = nullptr;
  return status;
}
