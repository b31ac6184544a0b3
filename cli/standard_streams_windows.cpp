#include <windows.h>

#include <cerrno>
#include <string>

#include "cli/held_output.h"
#include "cli/standard_streams.h"
#include "text/wide_text.h"

namespace cli {

namespace {

// The errno a failed write stands for, as the report's message shows it.
int ErrnoOf(DWORD error) {
  switch (error) {
    // The pipe's reader has closed it, as a console's or Wine's pipes say.
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
    case ERROR_BAD_PIPE:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

// How many leading bytes of text end on a whole UTF-8 character, so that a
// character split across two flushes reaches the console whole.
std::size_t WholeCharacters(const std::string& text) {
  std::size_t end = text.size();
  std::size_t back = 0;
  while (back < end && back < 4 &&
         (static_cast<unsigned char>(text[end - 1 - back]) & 0xc0) == 0x80) {
    ++back;
  }
  if (back == end || back == 4) return end;  // not UTF-8: let it through
  const auto lead = static_cast<unsigned char>(text[end - 1 - back]);
  const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
  return length > back + 1 ? end - 1 - back : end;
}

// Keeps what is put in until the stream is flushed, so that a failure is
// seen, with its errno, by the flush that the command checks.
class HandleBuffer : public HeldOutput {
 public:
  explicit HandleBuffer(DWORD which) : handle_(::GetStdHandle(which)) {
    DWORD mode = 0;
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
               ::GetConsoleMode(handle_, &mode) != 0;
  }

 protected:
  int sync() override { return WritePending(); }

 private:
  int Fail(DWORD error) {
    pending_.clear();
    errno = ErrnoOf(error);
    return -1;
  }

  int WritePending() {
    if (pending_.empty()) return 0;
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE);
    if (console_) {
      const std::size_t whole = WholeCharacters(pending_);
      const std::wstring wide = text::ToWide(std::string_view(pending_).substr(0, whole));
      pending_.erase(0, whole);
      for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        if (!::WriteConsoleW(handle_, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                             &written, nullptr)) {
          return Fail(::GetLastError());
        }
        done += written;
      }
      return 0;
    }
    for (std::size_t done = 0; done < pending_.size();) {
      DWORD written = 0;
      if (!::WriteFile(handle_, pending_.data() + done, static_cast<DWORD>(pending_.size() - done),
                       &written, nullptr)) {
        return Fail(::GetLastError());
      }
      if (written == 0) return Fail(ERROR_WRITE_FAULT);
      done += written;
    }
    pending_.clear();
    return 0;
  }

  HANDLE handle_;
  bool console_ = false;
};

}  // namespace

std::unique_ptr<std::streambuf> OpenStandardStream(StandardStream which) {
  return std::make_unique<HandleBuffer>(which == StandardStream::Output ? STD_OUTPUT_HANDLE
                                                                        : STD_ERROR_HANDLE);
}

}  // namespace cli
