#include "front/win32/memo_report.h"

#include <string>

#include "text/wide_text.h"

namespace front::win32 {

void MemoReport::Clear() { ::SetWindowTextW(memo_, L""); }

void MemoReport::Append(std::string_view line) {
  // An empty memo gets no empty first line.
  const int length = ::GetWindowTextLengthW(memo_);
  std::wstring text = length > 0 ? L"\r\n" : L"";
  text += text::ToWide(line);
  ::SendMessageW(memo_, EM_SETSEL, length, length);
  ::SendMessageW(memo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace front::win32
