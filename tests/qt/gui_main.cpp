// The window's tests run inside the application object that the program
// itself uses, so its last-resort error handling is there too.
#include <gtest/gtest.h>

#include "front/qt/application.h"

int main(int argc, char** argv) {
  // Headless unless told otherwise, also when the build lists the tests.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  front::qt::PellorinApplication app(argc, argv);
  front::qt::SetUpApplication(app);
  return RUN_ALL_TESTS();
}
