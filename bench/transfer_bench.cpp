// Load and save of a pet file, in the process, against the least work a
// durable rewrite needs (read the file; write a new one, flush it, rename it
// over the old one, flush the folder), whole and in the pet file's blocks,
// run in the same go. Compare the ratios, not the absolute times: they
// depend on the machine; to interleave them, run with
// --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true.
// bench/run times the whole commands.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "floor.h"
#include "pet/pet_image.h"
#include "pet/save_pet.h"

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

void Rewrite(benchmark::State& state, std::size_t block) {
  ScratchPet pet(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (FloorRewrite(pet.Path().c_str(), block) != 0) state.SkipWithError("the rewrite failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void FloorWholeFile(benchmark::State& state) { Rewrite(state, 0); }

void FloorInPetBlocks(benchmark::State& state) { Rewrite(state, pet::BlockSize); }

void FloorReadOnly(benchmark::State& state) {
  ScratchPet pet(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (FloorRead(pet.Path().c_str()) != 0) state.SkipWithError("the read failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void LoadAndSavePet(benchmark::State& state) {
  ScratchPet pet(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const pet::LoadedPet loaded = pet::LoadPet(pet.Path());
    pet::SavePet(loaded);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void LoadPetOnly(benchmark::State& state) {
  ScratchPet pet(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) pet::LoadPet(pet.Path());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A typical pet and the largest one the image holds.
BENCHMARK(FloorWholeFile)->Arg(3500)->Arg(pet::ImageCapacity);
BENCHMARK(FloorInPetBlocks)->Arg(3500)->Arg(pet::ImageCapacity);
BENCHMARK(LoadAndSavePet)->Arg(3500)->Arg(pet::ImageCapacity);
BENCHMARK(FloorReadOnly)->Arg(3500)->Arg(pet::ImageCapacity);
BENCHMARK(LoadPetOnly)->Arg(3500)->Arg(pet::ImageCapacity);

}  // namespace

BENCHMARK_MAIN();
