// What the window says is English and shows as written: the report lines and
// failure descriptions are read as UTF-8, and the system's error texts stay
// English under a German locale.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>

#include "front/click_runner.h"
#include "front/qt/error_box.h"
#include "front/qt/tform1.h"

namespace {

TEST(MemoReport, ShowsUtf8LinesAsWritten) {
  QPlainTextEdit memo;
  front::qt::MemoReport report(memo);
  report.Append("Gr\xc3\xbcn.pet");
  report.Append("\xe2\x80\x94");
  EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("Gr\u00fcn.pet\n\u2014"));
}

struct FailureCase {
  const char* name;
  std::exception_ptr failure;
  QString expected;
};

void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

class Failure : public testing::TestWithParam<FailureCase> {};

TEST_P(Failure, IsDescribedInTheErrorBoxText) {
  EXPECT_EQ(front::qt::FailureText(GetParam().failure), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, Failure,
    testing::Values(
        FailureCase{
            "SystemError",
            std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::io_error),
                                                      "Runaway.pet: cannot read")),
            QStringLiteral("Runaway.pet: cannot read: Input/output error")},
        FailureCase{
            "Utf8Description",
            std::make_exception_ptr(std::runtime_error("/home/j\xc3\xbcrgen/Ger\xc3\xa4t.pet")),
            QString::fromUtf8("/home/j\u00fcrgen/Ger\u00e4t.pet")},
        FailureCase{"NoDescription", std::make_exception_ptr(42),
                    QString::fromUtf8(front::UnknownFailureText)}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// ctest runs this, and the window's rescue tests, once more under each German
// locale it could generate, named by LC_ALL.
TEST(GermanLocale, LeavesTheSystemErrorTextsInEnglish) {
  const QByteArray german = qgetenv("LC_ALL");
  ASSERT_TRUE(german.startsWith("de_DE")) << "LC_ALL names no German locale";
  // That locale must really speak German here, or the check below proves
  // nothing; glibc's newlocale would leak its search path, so ask setlocale.
  const std::string kept = std::setlocale(LC_MESSAGES, nullptr);
  ASSERT_NE(std::setlocale(LC_MESSAGES, german.constData()), nullptr)
      << german.constData() << " is not available";
  const std::string translated = std::strerror(ENOENT);
  std::setlocale(LC_MESSAGES, kept.c_str());
  ASSERT_NE(translated, "No such file or directory") << "no German system texts here";

  EXPECT_STREQ(std::strerror(ENOENT), "No such file or directory");
  // The rest of the locale is still the user's.
  EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), german.toStdString());
}

}  // namespace
