// Draws the window as it starts, without a window frame, into a PNG file:
// pellorin-screenshot OUT.png. Used to make the documentation's picture.
#include <QTextStream>

#include "front/qt/application.h"
#include "front/qt/tform1.h"

int main(int argc, char* argv[]) {
  front::PellorinApplication app(argc, argv);
  front::SetUpApplication(app);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 2) {
    QTextStream(stderr) << "Usage: pellorin-screenshot OUT.png\n";
    return 2;
  }

  front::TForm1 form;
  front::Form1 = &form;
  form.show();
  QCoreApplication::processEvents();
  const bool saved = form.grab().save(args[1], "PNG");
  front::Form1 = nullptr;
  if (!saved) {
    QTextStream(stderr) << "pellorin-screenshot: cannot write " << args[1] << '\n';
    return 1;
  }
  return 0;
}
