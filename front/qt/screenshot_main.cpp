// Draws the window as it starts, without a window frame, into a PNG file:
// pellorin-screenshot OUT.png. Used to make the documentation's picture.
// pellorin-screenshot --screen OUT.png takes a picture of the whole screen
// instead, such as the virtual one a headless window runs on.
#include <QScreen>
#include <QTextStream>

#include "front/qt/application.h"
#include "front/qt/tform1.h"

int main(int argc, char* argv[]) {
  front::qt::PellorinApplication app(argc, argv);
  front::qt::SetUpApplication(app);
  const QStringList args = QCoreApplication::arguments();
  const bool wholeScreen = args.size() == 3 && args[1] == QLatin1String("--screen");
  if (args.size() != 2 && !wholeScreen) {
    QTextStream(stderr) << "Usage: pellorin-screenshot [--screen] OUT.png\n";
    return 2;
  }
  const QString& out = args.last();

  bool saved = false;
  if (wholeScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    saved = screen && screen->grabWindow(0).save(out, "PNG");
  } else {
    front::qt::TForm1 form;
    front::qt::Form1 = &form;
    form.show();
    QCoreApplication::processEvents();
    saved = form.grab().save(out, "PNG");
    front::qt::Form1 = nullptr;
  }
  if (!saved) {
    QTextStream(stderr) << "pellorin-screenshot: cannot write " << out << '\n';
    return 1;
  }
  return 0;
}
