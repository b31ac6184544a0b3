#include "front/qt/open_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "front/qt/on_screen.h"
#include "front/qt/tform1.h"
#include "front/rescue_command.h"
#include "front/window_layout.h"
#include "tests/qt/modal.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;
using front::qt::TOpenDialog;
using testing_support::TempDir;

// Runs the real dialog of a TOpenDialog, set up as the window sets it, in a
// Wine prefix of its own, and answers it.
class RealDialog : public testing::Test {
 protected:
  void SetUp() override {
    qputenv("WINEPREFIX", prefix_.Path().c_str());
    fs::create_directories(adopted_);
    // Wine's own link to drive C:, which the dialog must not show.
    fs::create_directories(prefix_.Path() / "dosdevices");
    fs::create_directory_symlink("../drive_c", prefix_.Path() / "dosdevices/c:");
    dialog_.Filter = front::layout::PetFileFilter;
    dialog_.SetInitialDir(front::AdoptedPetzFolder);
  }
  void TearDown() override { qunsetenv("WINEPREFIX"); }

  // Runs the dialog and answers it with answer(dialog).
  void RunAnswering(const std::function<void(QFileDialog*)>& answer) {
    const bool answered = gui_test::AnswerModal([&] { chosen_ = dialog_.Execute(); },
                                                [&](QWidget* modal) {
                                                  auto* fileDialog =
                                                      qobject_cast<QFileDialog*>(modal);
                                                  ASSERT_NE(fileDialog, nullptr);
                                                  answer(fileDialog);
                                                });
    ASSERT_TRUE(answered);
  }

  static void TypeAndEnter(QFileDialog* dialog, const QString& text) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(text);
    QTest::keyClick(name, Qt::Key_Return);
  }

  // The names the dialog lists in the folder it shows, once it has read them.
  static QStringList ListedNames(QFileDialog* dialog, int atLeast) {
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (view == nullptr) return {};
    QAbstractItemModel* model = view->model();
    if (!QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) >= atLeast; })) return {};
    // Let the folder's reading finish, in case more would come.
    QTest::qWait(200);
    QStringList names;
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
      names << model->index(row, 0, view->rootIndex()).data().toString();
    }
    names.sort();
    return names;
  }

  // Pets with a long name and sizes of many digits, in the game's folder.
  void AddPetsOfLongNamesAndSizes() {
    std::ofstream(adopted_ / "Doskie the Magnificent of Brelwick.pet") << std::string(24986, 'x');
    std::ofstream(adopted_ / "Rex.pet") << std::string(123456, 'x');
  }

  // What the detail view shows cut: for each column, its header and the
  // widest entry against the column's width, and all columns against the
  // view's; empty when everything shows whole.
  static std::vector<std::string> CutColumns(QFileDialog* dialog) {
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr || !view->isVisible()) return {"no detail view"};
    const QHeaderView* header = view->header();
    const auto* items = static_cast<const QAbstractItemView*>(view);
    std::vector<std::string> cut;
    for (int column = 0; column < header->count(); ++column) {
      const std::string name =
          header->model()->headerData(column, Qt::Horizontal).toString().toStdString();
      const int needed =
          std::max(items->sizeHintForColumn(column), header->sectionSizeHint(column));
      if (needed > header->sectionSize(column)) {
        cut.push_back(name + ": " + std::to_string(header->sectionSize(column)) + " of " +
                      std::to_string(needed));
      }
    }
    if (header->length() > view->viewport()->width()) {
      cut.push_back("all: " + std::to_string(view->viewport()->width()) + " of " +
                    std::to_string(header->length()));
    }
    return cut;
  }

  TempDir prefix_;
  fs::path adopted_ = prefix_.Path() / "drive_c/Petz/Petz5/Adopted Petz";
  TOpenDialog dialog_{nullptr};
  bool chosen_ = false;
};

TEST_F(RealDialog, TheRealDialogIsSetUpAsTheWindowUsesIt) {
  for (const char* file : {"Rex.pet", "LOUD.PET", "notes.txt", "Rex.pet.bak", "pet"}) {
    std::ofstream(adopted_ / file) << "x";
  }
  fs::create_directory(adopted_ / "Old pets");
  QString shownFolder;
  QStringList filterTexts;
  QStringList listed;
  RunAnswering([&](QFileDialog* fileDialog) {
    shownFolder = fileDialog->directory().path();
    auto* filter = fileDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(filter, nullptr);
    for (int i = 0; i < filter->count(); ++i) filterTexts << filter->itemText(i);
    listed = ListedNames(fileDialog, 3);
    // A name of a missing file goes through to the load, which reports it.
    TypeAndEnter(fileDialog, QStringLiteral("Gone.pet"));
  });
  // The prefix's real drive_c path, not Wine's dosdevices/c: link.
  EXPECT_EQ(shownFolder.toStdString(), adopted_.string());
  EXPECT_EQ(filterTexts.join(u'|').toStdString(), "pet files");
  EXPECT_EQ(listed.join(u'|').toStdString(), "LOUD.PET|Old pets|Rex.pet");
  ASSERT_TRUE(chosen_);
  EXPECT_EQ(dialog_.FileName(), (adopted_ / "Gone.pet").string());
}

TEST_F(RealDialog, ChoosesAListedFile) {
  std::ofstream(adopted_ / "Rex.pet") << "x";
  RunAnswering([&](QFileDialog* fileDialog) {
    ASSERT_EQ(ListedNames(fileDialog, 1).join(u'|').toStdString(), "Rex.pet");
    auto* view = fileDialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    const QModelIndex rex = view->model()->index(0, 0, view->rootIndex());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(rex).center());
    auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Open)->click();
  });
  ASSERT_TRUE(chosen_);
  EXPECT_EQ(dialog_.FileName(), (adopted_ / "Rex.pet").string());
}

// Every column of the detail view shows its header and entries whole: the
// names, the sizes, the types and the dates.
TEST_F(RealDialog, ShowsEachColumnWhole) {
  AddPetsOfLongNamesAndSizes();
  std::vector<std::string> cut{"not looked at"};
  QRect frame;
  RunAnswering([&](QFileDialog* fileDialog) {
    ASSERT_EQ(ListedNames(fileDialog, 2).size(), 2);
    cut = CutColumns(fileDialog);
    frame = fileDialog->frameGeometry();
    fileDialog->reject();
  });
  EXPECT_EQ(cut, std::vector<std::string>{});
  EXPECT_TRUE(front::qt::AvailableScreenArea(frame.center()).contains(frame));
}

// Qt lists no name that is not valid UTF-8; such pets are listed apart, by
// their Latin-1 reading, and chosen by their bytes, with Return on the name
// or by a click and Open.
TEST_F(RealDialog, ListsAndChoosesAPetWhoseNameIsNotUtf8) {
  const std::string latin1 = "Ren\xe9.pet";  // "René.pet" as old Windows copies write it
  for (const std::string& file : {latin1, std::string("Ok.pet"), std::string("Caf\xe9.txt")}) {
    std::ofstream(adopted_ / file) << "x";
  }
  fs::create_directory(adopted_ / "Fold\xe9r.pet");
  for (const bool byKeyboard : {true, false}) {
    QStringList odd;
    QStringList listed;
    RunAnswering([&](QFileDialog* fileDialog) {
      listed = ListedNames(fileDialog, 1);
      auto* list = fileDialog->findChild<QListWidget*>(QStringLiteral("undecodablePetList"));
      ASSERT_NE(list, nullptr);
      ASSERT_TRUE(list->isVisible());
      for (int row = 0; row < list->count(); ++row) odd << list->item(row)->text();
      ASSERT_EQ(list->count(), 1);
      const QRect place = list->visualItemRect(list->item(0));
      if (byKeyboard) {
        list->setFocus();
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Return);
      } else {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
        auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Open)->click();
      }
    });
    EXPECT_EQ(listed.join(u'|').toStdString(), "Ok.pet");
    EXPECT_EQ(odd.join(u'|'), QStringLiteral("Ren\u00e9.pet"));
    ASSERT_TRUE(chosen_) << byKeyboard;
    EXPECT_EQ(dialog_.FileName(), (adopted_ / latin1).string()) << byKeyboard;
  }
}

// A screen reader calls the list of such names and its label by what they
// hold, and knows which list the label is for.
TEST_F(RealDialog, TheListOfOddNamesIsNamedForScreenReaders) {
  std::ofstream(adopted_ / "Ren\xe9.pet") << "x";
  const std::string listName = "Pet files with unusual letters in their names";
  RunAnswering([&](QFileDialog* fileDialog) {
    auto* list = fileDialog->findChild<QListWidget*>(QStringLiteral("undecodablePetList"));
    auto* label = fileDialog->findChild<QLabel*>(QStringLiteral("undecodablePetLabel"));
    ASSERT_TRUE(list && label);
    QAccessibleInterface* listAccessible = QAccessible::queryAccessibleInterface(list);
    QAccessibleInterface* labelAccessible = QAccessible::queryAccessibleInterface(label);
    ASSERT_TRUE(listAccessible && labelAccessible);
    EXPECT_EQ(listAccessible->role(), QAccessible::List);
    EXPECT_EQ(listAccessible->text(QAccessible::Name).toStdString(), listName);
    EXPECT_EQ(labelAccessible->role(), QAccessible::StaticText);
    EXPECT_EQ(labelAccessible->text(QAccessible::Name).toStdString(), listName);
    const auto labelled = labelAccessible->relations(QAccessible::Labelled);
    EXPECT_TRUE(std::any_of(labelled.begin(), labelled.end(), [&](const auto& relation) {
      return relation.first == listAccessible;
    }));
    fileDialog->reject();
  });
}

// Without such names the dialog is as Qt makes it.
TEST_F(RealDialog, ShowsNoListOfOddNamesWithoutThem) {
  std::ofstream(adopted_ / "Ok.pet") << "x";
  bool shown = true;
  RunAnswering([&](QFileDialog* fileDialog) {
    auto* list = fileDialog->findChild<QListWidget*>(QStringLiteral("undecodablePetList"));
    ASSERT_NE(list, nullptr);
    shown = list->isVisible();
    fileDialog->reject();
  });
  EXPECT_FALSE(shown);
}

// The dialog only picks a pet, in the list and in the detail view: the
// Delete key on the selected pet deletes nothing even when Qt's question is
// answered Yes, F2 renames nothing, and neither the context menu nor the
// tool bar offers deleting, renaming or a new folder. Return then picks the
// pet, which is still there.
struct PickOnlyCase {
  const char* name;
  QFileDialog::ViewMode mode;
  const char* view;
};

void PrintTo(const PickOnlyCase& pickOnly, std::ostream* out) { *out << pickOnly.name; }

class PickOnly : public RealDialog, public testing::WithParamInterface<PickOnlyCase> {
 protected:
  // The files and folders under the game's folder, with their sizes.
  std::vector<std::string> Contents() const {
    std::vector<std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(adopted_)) {
      contents.push_back(entry.path().filename().string() +
                         (entry.is_regular_file() ? " " + std::to_string(entry.file_size()) : "/"));
    }
    std::sort(contents.begin(), contents.end());
    return contents;
  }

  // The entries of the context menu on the selected pet, without their
  // shortcut marks, greyed ones marked so.
  static QStringList ContextMenu(QAbstractItemView* view, const QModelIndex& pet) {
    QStringList offered;
    bool read = false;
    QTimer reader;
    reader.setInterval(10);
    QObject::connect(&reader, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr || read) return;
      read = true;
      for (const QAction* action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator()) continue;
        offered << action->text().remove(u'&') + (action->isEnabled() ? "" : " (greyed)");
      }
      menu->close();
    });
    reader.start();
    const QPoint place = view->visualRect(pet).center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, place,
                            view->viewport()->mapToGlobal(place));
    QApplication::sendEvent(view->viewport(), &event);
    if (!QTest::qWaitFor([&] { return read; })) return {QStringLiteral("(no context menu)")};
    return offered;
  }
};

TEST_P(PickOnly, DeletesRenamesAndMakesNothing) {
  std::ofstream(adopted_ / "Rex.pet") << "rex";
  std::ofstream(adopted_ / "Tabby.pet") << "tabby";
  fs::create_directory(adopted_ / "Old pets");
  const std::vector<std::string> before = Contents();
  // Qt asks before it deletes: the question, if any comes, is answered Yes.
  QStringList asked;
  QTimer yes;
  yes.setInterval(10);
  QObject::connect(&yes, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      asked << box->text();
      box->button(QMessageBox::Yes)->click();
    }
  });
  QStringList offered;
  bool newFolderShown = true;
  RunAnswering([&](QFileDialog* fileDialog) {
    fileDialog->setViewMode(GetParam().mode);
    ASSERT_EQ(ListedNames(fileDialog, 3).size(), 3);
    auto* view = fileDialog->findChild<QAbstractItemView*>(QString::fromLatin1(GetParam().view));
    ASSERT_TRUE(view != nullptr && view->isVisible());
    const auto findRex = [view] {
      for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
        if (index.data().toString() == QLatin1String("Rex.pet")) return index;
      }
      return QModelIndex();
    };
    QModelIndex rex = findRex();
    ASSERT_TRUE(rex.isValid());
    view->setFocus();
    view->setCurrentIndex(rex);
    offered = ContextMenu(view, rex);
    auto* newFolder = fileDialog->findChild<QWidget*>(QStringLiteral("newFolderButton"));
    newFolderShown = newFolder != nullptr && newFolder->isVisible();
    yes.start();
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::qWait(300);
    rex = findRex();
    if (!rex.isValid()) {  // deleted
      fileDialog->reject();
      return;
    }
    view->setCurrentIndex(rex);
    // Keys go to the view itself: a loaded machine may not have made the
    // dialog the active window yet, so nothing need hold the focus.
    QTest::keyClick(view, Qt::Key_F2);
    if (auto* editor = view->viewport()->findChild<QLineEdit*>(); editor && editor->isVisible()) {
      // A rename was let in; typing into it shows in the folder's contents.
      QTest::keyClicks(editor, QStringLiteral("Renamed.pet"));
      QTest::keyClick(editor, Qt::Key_Return);
      view->setCurrentIndex(findRex());
    }
    QTest::keyClick(view, Qt::Key_Return);
  });
  yes.stop();
  EXPECT_EQ(Contents(), before);
  EXPECT_EQ(asked.join(u'|').toStdString(), "");
  ASSERT_FALSE(offered.isEmpty());
  for (const QString& entry : offered) {
    EXPECT_FALSE(entry.contains(QLatin1String("Delete")) ||
                 entry.contains(QLatin1String("Rename")) ||
                 entry.contains(QLatin1String("New Folder")))
        << entry.toStdString();
  }
  EXPECT_FALSE(newFolderShown);
  ASSERT_TRUE(chosen_);
  EXPECT_EQ(dialog_.FileName(), (adopted_ / "Rex.pet").string());
}

INSTANTIATE_TEST_SUITE_P(Views, PickOnly,
                         testing::Values(PickOnlyCase{"List", QFileDialog::List, "listView"},
                                         PickOnlyCase{"Detail", QFileDialog::Detail, "treeView"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealDialog, CancelChoosesNothing) {
  RunAnswering([](QFileDialog* fileDialog) { fileDialog->reject(); });
  EXPECT_FALSE(chosen_);
}

// ctest runs these alone under each German locale it could generate, named
// by LC_ALL.
class GermanDialog : public RealDialog {};

// Qt's own texts in the dialog are German, as its sizes and dates are; the
// window's own stay as they are. At a desktop's large font for lists every
// column still shows whole.
TEST_F(GermanDialog, SpeaksGermanThroughoutAndShowsWholeColumnsAtALargeFont) {
  ASSERT_TRUE(qgetenv("LC_ALL").startsWith("de_DE")) << "LC_ALL names no German locale";
  ASSERT_TRUE(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                            QStringLiteral("/qtbase_de.qm")))
      << "Qt's German translations (Debian's qt6-translations-l10n) are not installed";
  AddPetsOfLongNamesAndSizes();
  // As a desktop's theme sets it for every list and tree.
  const QFont kept = QApplication::font("QAbstractItemView");
  QFont large(QStringLiteral("Liberation Sans"));
  large.setPointSize(20);
  QApplication::setFont(large, "QAbstractItemView");

  QStringList texts;
  std::vector<std::string> cut{"not looked at"};
  QRect frame;
  RunAnswering([&](QFileDialog* fileDialog) {
    ASSERT_EQ(ListedNames(fileDialog, 2).size(), 2);
    for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
      auto* found = fileDialog->findChild<QLabel*>(QString::fromLatin1(label));
      texts << (found ? found->text() : QStringLiteral("(none)"));
    }
    auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    texts << buttons->button(QDialogButtonBox::Open)->text()
          << buttons->button(QDialogButtonBox::Cancel)->text();
    auto* view = fileDialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QStringList headers;
    for (int column = 0; column < view->header()->count(); ++column) {
      headers << view->model()->headerData(column, Qt::Horizontal).toString();
    }
    texts << headers.join(u'|');
    auto* type = fileDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(type, nullptr);
    texts << type->itemText(0);
    cut = CutColumns(fileDialog);
    frame = fileDialog->frameGeometry();
    fileDialog->reject();
  });
  QApplication::setFont(kept, "QAbstractItemView");

  EXPECT_EQ(texts.join(u'\n').toStdString(),
            QStringList({QStringLiteral("Suchen in:"), QStringLiteral("Datei&name:"),
                         QStringLiteral("Dateien des Typs:"), QString::fromUtf8("&\u00d6ffnen"),
                         QStringLiteral("Abbrechen"),
                         QString::fromUtf8("Name|Gr\u00f6\u00dfe|Typ|\u00c4nderungsdatum"),
                         QStringLiteral("pet files")})
                .join(u'\n')
                .toStdString());
  EXPECT_EQ(cut, std::vector<std::string>{});
  EXPECT_TRUE(front::qt::AvailableScreenArea(frame.center()).contains(frame));
  front::qt::TForm1 form;
  EXPECT_EQ(form.Button1->text(), QStringLiteral("Get runaway back"));
  EXPECT_EQ(form.GroupBox1->title(), QStringLiteral("Pet file"));
}

// ctest runs this alone under a German, a French and a Dutch locale, named
// by LC_ALL: Pellorin's own texts in the dialog are in that language, as
// Qt's are, and the window's texts stay as they are.
class DialogLanguage : public RealDialog {};

TEST_F(DialogLanguage, GivesPellorinsOwnTextsInThePlayersLanguage) {
  struct Texts {
    const char* language;
    const char* label;
    const char* list;
    const char* open;  // Qt's own, for comparison
  };
  const std::vector<Texts> translated{
      {"de", "Pet-Dateien mit ungew\u00f6hnlichen Buchstaben im Namen:",
       "Pet-Dateien mit ungew\u00f6hnlichen Buchstaben im Namen", "&\u00d6ffnen"},
      {"fr", "Fichiers pet dont le nom contient des lettres inhabituelles\u00a0:",
       "Fichiers pet dont le nom contient des lettres inhabituelles", "&Ouvrir"},
      {"nl", "Pet-bestanden met ongewone letters in de naam:",
       "Pet-bestanden met ongewone letters in de naam", "&Openen"}};
  const QString language = QLocale::system().name().left(2);
  const auto expected = std::find_if(translated.begin(), translated.end(), [&](const Texts& texts) {
    return language == QLatin1String(texts.language);
  });
  ASSERT_NE(expected, translated.end())
      << "LC_ALL names no German, French or Dutch locale: " << qgetenv("LC_ALL").constData();
  std::ofstream(adopted_ / "Ren\xe9.pet") << "x";
  QString label, list, open, filter;
  RunAnswering([&](QFileDialog* fileDialog) {
    auto* listWidget = fileDialog->findChild<QListWidget*>(QStringLiteral("undecodablePetList"));
    auto* labelWidget = fileDialog->findChild<QLabel*>(QStringLiteral("undecodablePetLabel"));
    auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    auto* type = fileDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_TRUE(listWidget && labelWidget && buttons && type);
    label = labelWidget->text();
    list = QAccessible::queryAccessibleInterface(listWidget)->text(QAccessible::Name);
    open = buttons->button(QDialogButtonBox::Open)->text();
    filter = type->itemText(0);
    fileDialog->reject();
  });
  EXPECT_EQ(label.toStdString(), expected->label);
  EXPECT_EQ(list.toStdString(), expected->list);
  EXPECT_EQ(open.toStdString(), expected->open);
  EXPECT_EQ(filter, QStringLiteral("pet files"));
  front::qt::TForm1 form;
  EXPECT_EQ(form.Button1->text(), QStringLiteral("Get runaway back"));
  EXPECT_EQ(form.GroupBox1->title(), QStringLiteral("Pet file"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Pellorin"));
}

// The real dialog run in a child process of this test program (below),
// with a home and configuration folder of its own: Qt settles where the
// user's settings go once in a process.
TEST(DialogSettings, NothingIsLeftInTheUsersHome) {
  TempDir home;
  const fs::path config = home.Path() / ".config";
  const fs::path adopted = home.Path() / ".wine/drive_c/Petz/Petz5/Adopted Petz";
  fs::create_directories(adopted);
  std::ofstream(adopted / "Rex.pet") << "x";
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.Path().string()));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config.string()));
  environment.remove(QStringLiteral("WINEPREFIX"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=InChild.ChooseAndCancelInTheRealDialog")});
  ASSERT_TRUE(child.waitForFinished(30000));
  const QString said = QString::fromLocal8Bit(child.readAll());
  ASSERT_EQ(child.exitCode(), 0) << said.toStdString();
  ASSERT_TRUE(said.contains(QLatin1String("[  PASSED  ] 1 test"))) << said.toStdString();

  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(home.Path())) {
    const std::string name = entry.path().filename().string();
    if (entry.path().string().starts_with(config.string()) || name == "QtProject.conf") {
      written.push_back(entry.path().string());
    }
  }
  EXPECT_EQ(written, std::vector<std::string>{});
}

// Run only by the test above, in its child process (ctest leaves it out):
// a pet chosen in the real dialog, then the dialog cancelled.
TEST(InChild, ChooseAndCancelInTheRealDialog) {
  TOpenDialog dialog(nullptr);
  dialog.Filter = front::layout::PetFileFilter;
  dialog.SetInitialDir(front::AdoptedPetzFolder);
  bool chosen = false;
  ASSERT_TRUE(gui_test::AnswerModal([&] { chosen = dialog.Execute(); },
                                    [](QWidget* modal) {
                                      auto* name = modal->findChild<QLineEdit*>(
                                          QStringLiteral("fileNameEdit"));
                                      ASSERT_NE(name, nullptr);
                                      name->setText(QStringLiteral("Rex.pet"));
                                      QTest::keyClick(name, Qt::Key_Return);
                                    }));
  EXPECT_TRUE(chosen);
  EXPECT_TRUE(dialog.FileName().ends_with("/Adopted Petz/Rex.pet")) << dialog.FileName();
  ASSERT_TRUE(
      gui_test::AnswerModal([&] { chosen = dialog.Execute(); },
                            [](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); }));
  EXPECT_FALSE(chosen);
}

}  // namespace
