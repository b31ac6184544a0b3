/*
 * Opens the form's file dialog for real, notes where its parts lie on the screen, and cancels it.
 * OpenFileDialog sets up a temporary WINEPREFIX around the call, and Open shows the form and fills
 * the record from inside the modal dialog, since the parts can be measured only while it is up.
 */
#include "tests/qt/file_dialog_on_screen.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include "front/qt/open_dialog.h"
#include "front/rescue_command.h"
#include "front/window_layout.h"
#include "tests/qt/modal.h"
#include "tests/test_files.h"

namespace gui_test {

namespace {

// Global coordinates let controls with different parents be compared with each other and with the
// dialog's frame.
QRect OnScreen(const QWidget* control) {
  return QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
}

// Fills placed; a void function, so that a part not found ends it.
void Open(front::qt::TForm1& form, FileDialogOnScreen& placed) {
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* dialog = form.findChild<front::qt::TOpenDialog*>(QStringLiteral("OpenDialog1"));
  ASSERT_NE(dialog, nullptr);
  dialog->Filter = front::layout::PetFileFilter;
  dialog->SetInitialDir(front::AdoptedPetzFolder);
  placed.opened = AnswerModal(
      [&] { dialog->Execute(); },
      [&](QWidget* modal) {
        // The wish is the size the layout asks for; the frame is what the window really got,
        // borders included.
        placed.wish = modal->sizeHint();
        placed.frame = modal->frameGeometry();
        auto* buttons = modal->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        auto* type = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_TRUE(buttons && type);
        placed.openButton = OnScreen(buttons->button(QDialogButtonBox::Open));
        placed.fileType = OnScreen(type);
        // Cancelling ends the modal dialog, so that Execute can return.
        qobject_cast<QDialog*>(modal)->reject();
      });
}

}  // namespace

FileDialogOnScreen OpenFileDialog(front::qt::TForm1& form) {
  const testing_support::TempDir prefix;
  qputenv("WINEPREFIX", prefix.Path().c_str());
  FileDialogOnScreen placed;
  Open(form, placed);
  qunsetenv("WINEPREFIX");
  return placed;
}

}  // namespace gui_test
