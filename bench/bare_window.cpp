// The least a window needs: an empty Qt window of the same size as
// Pellorin's, the yardstick for its start-up and memory. With --text it also
// draws one line of text, to tell what showing any text at all costs (the
// font set-up and the text engine) from what Pellorin's window adds. With
// PELLORIN_BENCH_QUIT_AFTER_PAINT=1 it quits right after its first paint, as
// Pellorin's window does.
#include <QApplication>
#include <QByteArray>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
 public:
  explicit BareWindow(bool withText)
      : withText_(withText), quitAfterPaint_(qgetenv("PELLORIN_BENCH_QUIT_AFTER_PAINT") == "1") {
    setFixedSize(235, 315);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (withText_) {
      QPainter painter(this);
      painter.drawText(8, 20, QStringLiteral("Get runaway back"));
    }
    if (quitAfterPaint_ && !painted_) {
      painted_ = true;
      // Once the paint has reached the screen.
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
  }

 private:
  bool withText_;
  bool quitAfterPaint_;
  bool painted_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  BareWindow window(QApplication::arguments().contains(QStringLiteral("--text")));
  window.show();
  return QApplication::exec();
}
