#include "front/qt/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QSettings>
#include <QStyleFactory>
#include <QTranslator>
#include <clocale>

#include "build_settings.h"
#include "front/qt/form_font.h"
#include "front/window_layout.h"

namespace {
#include "pellorin.xpm"
}  // namespace

namespace front::qt {

PellorinApplication::PellorinApplication(int& argc, char** argv)
    : QApplication(argc, argv),
      showError_([](QWidget* parent, const QString& text) { ShowErrorBox(parent, text); }) {
  // QApplication took the whole locale from the environment. Everything
  // Pellorin says is English, so the system's error texts in its messages
  // must be too, and untranslated they are plain ASCII in every character set.
  std::setlocale(LC_MESSAGES, "C");
}

bool PellorinApplication::notify(QObject* receiver, QEvent* event) {
  QString failure;
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    failure = FailureText(std::current_exception());
  }
  try {
    showError_(QApplication::activeWindow(), failure);
  } catch (...) {
    // Nothing is left to show it with; the loop must still go on.
  }
  return false;
}

void SetUpApplication(QApplication& app) {
  // The name toward the desktop (WM_CLASS on X11); not the display name,
  // which would change the window's caption.
  QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
  // Wayland desktops match the window to its menu entry by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral(PELLORIN_APP_ID));
  QApplication::setWindowIcon(AppIcon());
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    QApplication::setStyle(fusion);
  }
  QApplication::setFont(FormFont());
  // Qt's own texts (the file dialog, the error box's button) in the user's
  // language, as the system's dialogs are on Windows, so that the dialog
  // does not mix its English with the language of its dates, sizes and file
  // types. The window's own texts are not Qt's, and stay as they are.
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
  // Pellorin's own texts in the file dialog, where they are translated;
  // the window's and the dialog's texts that players know by their words
  // are not, and stay as they are.
  auto* own = new QTranslator(&app);
  if (own->load(QLocale::system(), QStringLiteral("pellorin"), QStringLiteral("_"),
                QStringLiteral(":/i18n"))) {
    QCoreApplication::installTranslator(own);
  }
  // Pellorin keeps no settings, but Qt's file dialog keeps its history and
  // view in ~/.config/QtProject.conf. The user's settings go to a place
  // where no file can be made, so it neither writes nor reads one there.
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
  }
}

QIcon AppIcon() { return QIcon(QPixmap(pellorin_xpm)); }

}  // namespace front::qt
