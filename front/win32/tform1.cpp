#include "front/win32/tform1.h"

#include <commctrl.h>
#include <shellapi.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "front/click_runner.h"
#include "front/given_file.h"
#include "front/rescue_command.h"
#include "front/win32/application.h"
#include "front/win32/error_box.h"
#include "front/win32/form_font.h"
#include "front/win32/message_loop.h"
#include "front/win32/work_area.h"
#include "front/window_layout.h"
#include "text/wide_text.h"

namespace front::win32 {

TForm1* Form1 = nullptr;

namespace {

constexpr wchar_t ClassName[] = L"TForm1";
// Single fixed border with the system menu and close only.
constexpr DWORD FormStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
constexpr DWORD FormExStyle = WS_EX_CONTROLPARENT;

namespace layout = front::layout;

// The welcome text's lines, which the form's font must fit.
std::vector<std::wstring> WelcomeLines() {
  std::vector<std::wstring> lines;
  const std::string text = layout::WelcomeText("\n");
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text::ToWide(text.substr(start, end - start)));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

std::wstring JoinedLines(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    if (line > 0) text += L"\r\n";
    text += lines[line];
  }
  return text;
}

// The button sits in the group box, which gets its notifications: they go
// on to the window.
LRESULT CALLBACK ForwardToWindow(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR) {
  if (message == WM_COMMAND || message == WM_CTLCOLORBTN) {
    return ::SendMessageW(::GetParent(control), message, wParam, lParam);
  }
  return ::DefSubclassProc(control, message, wParam, lParam);
}

// A multi-line edit takes Tab for itself; the memo passes it on, so that Tab
// moves between the button and the memo.
LRESULT CALLBACK MemoKeys(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
  LRESULT result = ::DefSubclassProc(control, message, wParam, lParam);
  if (message == WM_GETDLGCODE) {
    result &= ~DLGC_WANTTAB;
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_TAB) {
      result &= ~DLGC_WANTALLKEYS;
    }
  }
  return result;
}

// A push button that has the focus is the default one: Return and keypad
// Enter click it. Focus given directly (at start, after the command, on
// activation) would otherwise leave it an ordinary button, and the dialog
// manager would turn Return into IDOK, which no control carries. When Tab
// brings the focus back, the dialog manager makes every button ordinary
// and, as the window names no default button, leaves this one ordinary
// too: while the button has the focus, it stays the default.
LRESULT CALLBACK DefaultWhileFocused(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR) {
  if (message == BM_SETSTYLE && wParam == BS_PUSHBUTTON && ::GetFocus() == button) {
    wParam = BS_DEFPUSHBUTTON;
  }
  const LRESULT result = ::DefSubclassProc(button, message, wParam, lParam);
  if (message == WM_SETFOCUS) {
    ::SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  } else if (message == WM_KILLFOCUS) {
    // Past the guard above, which may still see the focus here.
    ::DefSubclassProc(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  return result;
}

// The one file a drop carries, in UTF-8; nothing for several.
std::optional<std::string> DroppedFile(HDROP drop) {
  if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1) return std::nullopt;
  const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
  std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
  path.resize(::DragQueryFileW(drop, 0, path.data(), length + 1));
  if (path.empty()) return std::nullopt;
  return text::ToUtf8(path);
}

}  // namespace

TForm1::TForm1(HINSTANCE instance, HWND application) : instance_(instance) {
  showFailure_ = [](HWND owner, const std::string& description, front::FailureKind kind) {
    ShowFailureBox(owner, description, kind);
  };
  RegisterWindowClass(instance, ClassName, WindowProc, ::GetSysColorBrush(COLOR_BTNFACE));

  const HDC screen = ::GetDC(nullptr);
  dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  const auto scale = [this](int pixels) { return ::MulDiv(pixels, dpi_, 96); };

  RECT frame{0, 0, scale(layout::ClientWidth), scale(layout::ClientHeight)};
  ::AdjustWindowRectEx(&frame, FormStyle, FALSE, FormExStyle);
  // Where the design puts it, unless that leaves part of it off the screen
  // (a small screen at a large scale).
  ::OffsetRect(&frame, scale(layout::WindowLeft) - frame.left,
               scale(layout::WindowTop) - frame.top);
  frame = MovedOntoWorkArea(frame);
  Handle = ::CreateWindowExW(FormExStyle, ClassName, text::ToWide(front::WindowCaption).c_str(),
                             FormStyle, frame.left, frame.top, frame.right - frame.left,
                             frame.bottom - frame.top, application, nullptr, instance, this);

  // Created in tab order: the group box with its button, then the memo.
  GroupBox1 = AddControl(WC_BUTTONW, layout::GroupBox1, BS_GROUPBOX | WS_CLIPCHILDREN, Handle, 0,
                         WS_EX_CONTROLPARENT);
  ::SetWindowSubclass(GroupBox1, ForwardToWindow, 0, 0);
  Button1 =
      AddControl(WC_BUTTONW, layout::Button1, BS_PUSHBUTTON | WS_TABSTOP, GroupBox1, Button1Id);
  ::SetWindowSubclass(Button1, DefaultWhileFocused, 0, 0);
  // The memo has no caption: screen readers name it by the label just
  // before it, hidden, as the system's accessibility layer finds it.
  Memo1Label =
      AddControl(WC_STATICW, {"Memo1Label", layout::MemoAccessibleName, layout::Memo1.Where},
                 SS_LEFT | SS_NOPREFIX, Handle);
  ::ShowWindow(Memo1Label, SW_HIDE);
  const std::vector<std::wstring> welcome = WelcomeLines();
  Memo1 = AddControl(WC_EDITW, layout::Memo1,
                     ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, Handle,
                     Memo1Id, WS_EX_CLIENTEDGE);
  ::SetWindowTextW(Memo1, JoinedLines(welcome).c_str());
  ::SetWindowSubclass(Memo1, MemoKeys, 0, 0);
  Label1 = AddControl(WC_STATICW, layout::Label1, SS_LEFT | SS_NOPREFIX, Handle);
  Label2 = AddControl(WC_STATICW, layout::Label2, SS_LEFT | SS_NOPREFIX, Handle);
  // "MS Sans Serif", 8 points: 11 pixels at 96 dots per inch, or a face in
  // which each welcome line fits the memo.
  font_ = CreateFormFont(Memo1, scale(11), welcome);
  for (HWND window : {Handle, GroupBox1, Button1, Memo1, Label1, Label2}) {
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  OpenDialog1.SetOwner(Handle);
  // A pet file dragged from Explorer is rescued where it is dropped.
  ::DragAcceptFiles(Handle, TRUE);
  focus_ = Button1;
}

TForm1::~TForm1() {
  if (::IsWindow(Handle)) ::DestroyWindow(Handle);
  if (font_ != nullptr) ::DeleteObject(font_);
}

HWND TForm1::AddControl(const wchar_t* className, const front::layout::Control& design, DWORD style,
                        HWND parent, int id, DWORD exStyle) {
  const auto scale = [this](int pixels) { return ::MulDiv(pixels, dpi_, 96); };
  const layout::Place& where = design.Where;
  const HWND control = ::CreateWindowExW(
      exStyle, className, text::ToWide(design.Caption).c_str(), WS_CHILD | WS_VISIBLE | style,
      scale(where.Left), scale(where.Top), scale(where.Width), scale(where.Height), parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  return control;
}

void TForm1::Show(int how) {
  ::ShowWindow(Handle, how);
  ::UpdateWindow(Handle);
  ::SetFocus(Button1);
}

void TForm1::Button1Click() { RunRescue(*chooser_); }

void TForm1::OpenPet(const std::string& path) {
  front::GivenFile given(path);
  RunRescue(given);
}

void TForm1::RunRescue(front::FileChooser& chooser) {
  // A second click cannot start the command again while it lets messages run.
  if (running_) return;
  running_ = true;
  const front::ClickButton button{[this] { return ::GetFocus() == Button1; },
                                  [this](bool enabled) {
                                    ::EnableWindow(Button1, enabled ? TRUE : FALSE);
                                    // A focus lost with the disabled button comes back to it.
                                    if (enabled && ::GetFocus() == nullptr) ::SetFocus(Button1);
                                  },
                                  [this] { ::SetFocus(Button1); }};
  front::RunClick(
      button,
      [this, &chooser] {
        MemoReport report(Memo1);
        front::RescueServices services{report, chooser, [this] { ProcessMessages(Handle); }};
        front::Button1Click(services);
      },
      [this](const front::Failure& failure) {
        running_ = false;
        ShowFailure(failure);
      });
  running_ = false;
  if (closeRequested_) ::DestroyWindow(Handle);
}

void TForm1::SetErrorDisplay(ErrorDisplay display) {
  showFailure_ = [display = std::move(display)](HWND owner, const std::string& description,
                                                front::FailureKind) {
    display(owner, description);
  };
}

void TForm1::ShowFailure(const front::Failure& failure) noexcept {
  try {
    showFailure_(Handle, failure.Text, failure.Kind);
  } catch (...) {
    // Nothing is left to show it with; the window must still go on.
  }
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->Handle = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  // No failure may unwind into the system's code that called us: it is
  // shown, as the command's are, and the window goes on.
  try {
    return self->HandleMessage(message, wParam, lParam);
  } catch (...) {
    self->ShowFailure(front::DescribeFailure(std::current_exception()));
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == Button1Id && HIWORD(wParam) == BN_CLICKED) {
        Button1Click();
        return 0;
      }
      break;
    case WM_DROPFILES: {
      const auto drop = reinterpret_cast<HDROP>(wParam);
      const std::optional<std::string> path = DroppedFile(drop);
      // Explorer posted the drop and does not wait for it.
      ::DragFinish(drop);
      if (path) OpenPet(*path);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      // A read-only edit would take the window's colour; the memo keeps the
      // colours of a text box.
      if (reinterpret_cast<HWND>(lParam) == Memo1) {
        const HDC context = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(context, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(context, ::GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case WM_ACTIVATE:
      // The focus leaves with the window and comes back to the same control.
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (const HWND focus = ::GetFocus(); focus != nullptr && ::IsChild(Handle, focus)) {
          focus_ = focus;
        }
      } else if (focus_ != nullptr && ::IsWindowEnabled(focus_)) {
        ::SetFocus(focus_);
        return 0;
      }
      break;
    case WM_CLOSE:
      // Closing while the command lets messages run waits for its end.
      if (running_) {
        closeRequested_ = true;
      } else {
        ::DestroyWindow(Handle);
      }
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(Handle, message, wParam, lParam);
}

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
