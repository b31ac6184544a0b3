// A stand-in for the game, in a process of its own: it saves a pet file the
// ways a game does, at a moment the test chooses, so that the tests can put
// its save before, around or inside a rescue on a real file system.
//
//   stand_in_game HOW PET SAVE [--ready FILE] [--go FILE|--go-signal]
//                 [--then-in-place SAVE]
//
// HOW is one of
//   in-place   opens PET for writing and writes SAVE's bytes over it from the
//              start, without truncating (a save of the same length);
//   rename     writes SAVE to "PET.game-save" beside it, then renames that
//              over PET;
//   o-trunc    opens PET with O_TRUNC and writes SAVE;
//   truncate   opens PET, truncates it with ftruncate and writes SAVE;
//   hold       opens PET for writing at once and holds it open until told
//              to go, then writes SAVE in place, as a game keeps its pet
//              open while it runs.
// --ready FILE: made once PET is open (hold) or the game is about to wait.
// --go FILE: waits until FILE exists before saving; --go-signal: waits for
// SIGUSR1. Without either, saves at once.
// --then-in-place SAVE: after the first save, writes this SAVE in place too.
// Status 0 once saved, 1 with the failing call on standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<char>;

class Failed : public std::runtime_error {
 public:
  explicit Failed(const std::string& what)
      : std::runtime_error(what + ": " + std::strerror(errno)) {}
};

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failed("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int OpenOrFail(const std::string& path, int flags) {
  const int file = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (file < 0) throw Failed("open " + path);
  return file;
}

void WriteAllAt(int file, const Bytes& bytes, off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(file, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Failed("write");
    done += static_cast<std::size_t>(n);
  }
}

// Writes, flushes and closes, as a game's save ends.
void Finish(int file, const Bytes& bytes) {
  WriteAllAt(file, bytes, 0);
  if (::fsync(file) != 0) throw Failed("fsync");
  if (::close(file) != 0) throw Failed("close");
}

volatile sig_atomic_t told = 0;

void OnGo(int) { told = 1; }

void MakeFile(const std::string& path) {
  const int file = OpenOrFail(path, O_WRONLY | O_CREAT);
  ::close(file);
}

struct Options {
  std::string how;
  std::string pet;
  std::string save;
  std::string ready;
  std::string go;
  bool goSignal = false;
  std::string thenInPlace;
};

void WaitForGo(const Options& options) {
  if (!options.ready.empty()) MakeFile(options.ready);
  struct stat found {};
  while ((options.goSignal && told == 0) ||
         (!options.go.empty() && ::stat(options.go.c_str(), &found) != 0)) {
    ::usleep(2000);
  }
}

void Save(const Options& options) {
  const Bytes bytes = ReadAll(options.save);
  if (options.how == "hold") {
    const int file = OpenOrFail(options.pet, O_WRONLY);
    WaitForGo(options);
    Finish(file, bytes);
    return;
  }
  WaitForGo(options);
  if (options.how == "in-place") {
    Finish(OpenOrFail(options.pet, O_WRONLY), bytes);
  } else if (options.how == "rename") {
    const std::string saved = options.pet + ".game-save";
    Finish(OpenOrFail(saved, O_WRONLY | O_CREAT | O_TRUNC), bytes);
    if (::rename(saved.c_str(), options.pet.c_str()) != 0) throw Failed("rename");
  } else if (options.how == "o-trunc") {
    Finish(OpenOrFail(options.pet, O_WRONLY | O_TRUNC), bytes);
  } else if (options.how == "truncate") {
    const int file = OpenOrFail(options.pet, O_WRONLY);
    if (::ftruncate(file, 0) != 0) throw Failed("ftruncate");
    Finish(file, bytes);
  } else {
    errno = EINVAL;
    throw Failed("unknown way to save '" + options.how + "'");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3) {
    std::fputs(
        "usage: stand_in_game in-place|rename|o-trunc|truncate|hold PET SAVE "
        "[--ready FILE] [--go FILE|--go-signal] [--then-in-place SAVE]\n",
        stderr);
    return 2;
  }
  Options options;
  options.how = args[0];
  options.pet = args[1];
  options.save = args[2];
  for (std::size_t i = 3; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--ready" && hasValue) {
      options.ready = args[++i];
    } else if (args[i] == "--go" && hasValue) {
      options.go = args[++i];
    } else if (args[i] == "--go-signal") {
      options.goSignal = true;
    } else if (args[i] == "--then-in-place" && hasValue) {
      options.thenInPlace = args[++i];
    } else {
      std::fprintf(stderr, "stand_in_game: unknown option %s\n", args[i].c_str());
      return 2;
    }
  }
  if (options.goSignal) {
    // Set before --ready tells the test that the signal may come.
    struct sigaction action {};
    action.sa_handler = OnGo;
    ::sigaction(SIGUSR1, &action, nullptr);
  }
  try {
    Save(options);
    if (!options.thenInPlace.empty()) {
      Finish(OpenOrFail(options.pet, O_WRONLY), ReadAll(options.thenInPlace));
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "stand_in_game: %s\n", failure.what());
    return 1;
  }
  return 0;
}
