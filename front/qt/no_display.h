#pragma once

namespace front::qt {

// Without a display Qt aborts the program, advising to reinstall it. While a
// NoDisplayExit watches, Qt's messages are held back; when Qt then finds no
// display, the program says so in one line, with how to run it, and ends
// with status 1. Once the application is made, Opened() passes the held
// messages on as Qt would have shown them and stops watching.
class NoDisplayExit {
 public:
  // program names the program in the line it says.
  explicit NoDisplayExit(const char* program);
  ~NoDisplayExit();
  NoDisplayExit(const NoDisplayExit&) = delete;
  NoDisplayExit& operator=(const NoDisplayExit&) = delete;

  void Opened();
};

}  // namespace front::qt
