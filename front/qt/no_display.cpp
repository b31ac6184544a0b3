#include "front/qt/no_display.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace front::qt {

namespace {

struct HeldMessage {
  QtMsgType Type;
  QByteArray Category;
  QString Text;
};

struct Watch {
  const char* Program = nullptr;
  QtMessageHandler Previous = nullptr;
  std::vector<HeldMessage> Held;
  bool NoDisplay = false;
};

std::optional<Watch> Watching;

// Qt's way of showing a message, the handler before the watch or its own.
void Show(QtMessageHandler handler, QtMsgType type, const QMessageLogContext& context,
          const QString& text) {
  if (handler) {
    handler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
}

void PassOnHeld(Watch& watch) {
  for (const HeldMessage& message : watch.Held) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.Category.constData());
    Show(watch.Previous, message.Type, context, message.Text);
  }
  watch.Held.clear();
}

void SayNoDisplay(const Watch& watch) {
  const QByteArray display = qgetenv("DISPLAY");
  const QByteArray reason = display.isEmpty() ? QByteArray("DISPLAY is not set")
                                              : "cannot connect to the display " + display;
  std::fprintf(stderr,
               "%s: no display found (%s); start Pellorin from the desktop (its menu entry, or "
               "a terminal in the desktop session), or rescue pets with pellorin-cli\n",
               watch.Program, reason.constData());
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  Watch& watch = *Watching;
  if (type != QtFatalMsg) {
    // Qt's X11 plugin says so when it cannot reach the display, before the
    // last plugin gives up.
    if (qstrcmp(context.category, "qt.qpa.xcb") == 0 &&
        text.startsWith(QLatin1String("could not connect to display"))) {
      watch.NoDisplay = true;
    }
    watch.Held.push_back({type, QByteArray(context.category), text});
    return;
  }
  if (watch.NoDisplay) {
    SayNoDisplay(watch);
    // Nothing of the half-made application may run on the way out.
    std::_Exit(1);
  }
  // Some other failure: said as Qt says it, and Qt aborts.
  PassOnHeld(watch);
  Show(watch.Previous, type, context, text);
}

}  // namespace

NoDisplayExit::NoDisplayExit(const char* program) {
  Watching.emplace();
  Watching->Program = program;
  Watching->Previous = qInstallMessageHandler(Hold);
}

NoDisplayExit::~NoDisplayExit() { Opened(); }

void NoDisplayExit::Opened() {
  if (!Watching) return;
  qInstallMessageHandler(Watching->Previous);
  PassOnHeld(*Watching);
  Watching.reset();
}

}  // namespace front::qt
