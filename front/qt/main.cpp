#include <QEvent>

#include "front/qt/application.h"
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

}  // namespace

int main(int argc, char* argv[]) {
  front::PellorinApplication app(argc, argv);
  // A session ending mid-save must not leave the temporary copy behind.
  pet::RemoveTemporaryOnInterrupt();
  front::SetUpApplication(app);

  front::TForm1 form;
  front::Form1 = &form;
  QuitAfterFirstPaint quitAfterFirstPaint;
  if (qEnvironmentVariable("PELLORIN_BENCH_QUIT_AFTER_PAINT") == QLatin1String("1")) {
    form.installEventFilter(&quitAfterFirstPaint);
  }
  form.show();

  const int status = front::PellorinApplication::exec();
  front::Form1 = nullptr;
  return status;
}
