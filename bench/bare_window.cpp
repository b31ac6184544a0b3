// The least a window needs: an empty Qt window of the same size as
// Pellorin's, the yardstick for its start-up and memory. With
// PELLORIN_BENCH_QUIT_AFTER_PAINT=1 it quits right after its first paint,
// as Pellorin's window does.
#include <QApplication>
#include <QByteArray>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
 public:
  BareWindow() : quitAfterPaint_(qgetenv("PELLORIN_BENCH_QUIT_AFTER_PAINT") == "1") {
    setFixedSize(235, 315);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (quitAfterPaint_ && !painted_) {
      painted_ = true;
      // Once the paint has reached the screen.
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
  }

 private:
  bool quitAfterPaint_;
  bool painted_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  BareWindow window;
  window.show();
  return QApplication::exec();
}
