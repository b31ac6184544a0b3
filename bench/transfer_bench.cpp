// Load and save of a pet file against a plain whole-file copy through
// standard streams, the baseline, run in the same go. Compare the ratio of
// the two, not the absolute times: they depend on the machine.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pet/pet_image.h"

namespace {

namespace fs = std::filesystem;

class ScratchPet {
 public:
  explicit ScratchPet(std::size_t size) {
    std::string pattern = (fs::temp_directory_path() / "pellorin-bench-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    path_ = (folder_ / "pet.pet").string();
    std::ofstream out(path_, std::ios::binary);
    const std::vector<char> bytes(size, 'p');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~ScratchPet() { fs::remove_all(folder_); }
  const std::string& Path() const { return path_; }

 private:
  fs::path folder_;
  std::string path_;
};

void BaselineStreamCopy(benchmark::State& state) {
  ScratchPet pet(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::ifstream in(pet.Path(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(pet.Path(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void LoadAndSavePet(benchmark::State& state) {
  ScratchPet pet(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    pet::LoadPet(pet.Path());
    pet::SavePet(pet.Path());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void LoadPetOnly(benchmark::State& state) {
  ScratchPet pet(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) pet::LoadPet(pet.Path());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A typical pet and the largest one the image holds.
BENCHMARK(BaselineStreamCopy)->Arg(3500)->Arg(pet::ImageCapacity);
BENCHMARK(LoadAndSavePet)->Arg(3500)->Arg(pet::ImageCapacity);
BENCHMARK(LoadPetOnly)->Arg(3500)->Arg(pet::ImageCapacity);

}  // namespace

BENCHMARK_MAIN();
