#include <QEvent>

#include "front/application.h"
#include "front/tform1.h"
#include "pet/interrupt_cleanup.h"

namespace {

// For bench/run: with PELLORIN_BENCH_QUIT_AFTER_PAINT=1 the window quits
// once it has been painted for the first time.
class QuitAfterFirstPaint : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  PellorinApplication app(argc, argv);
  // A session ending mid-save must not leave the temporary copy behind.
  pet::RemoveTemporaryOnInterrupt();
  front::SetUpApplication(app);

  TForm1 form;
  Form1 = &form;
  QuitAfterFirstPaint quitAfterFirstPaint;
  if (qgetenv("PELLORIN_BENCH_QUIT_AFTER_PAINT") == "1")
    form.installEventFilter(&quitAfterFirstPaint);
  form.show();

  const int status = PellorinApplication::exec();
  Form1 = nullptr;
  return status;
}
