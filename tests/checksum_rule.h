#pragma once

#include <cstdint>
#include <vector>

namespace testing_support {

// The game's two checksums, worked out here from their rule and not by the
// code under test: the payload sum of the bytes [816, payloadEnd) at 798,
// then the header sum of the bytes [0, 816) but 796 and 797, at 796; both
// cut to 16 bits, little-endian. Header only, for the fuzz target too.
namespace checksum_rule {

inline std::uint32_t Added(const std::vector<std::uint8_t>& pet, std::size_t from, std::size_t to) {
  std::uint32_t sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += pet[i];
  return sum;
}

inline std::uint16_t HeaderSum(const std::vector<std::uint8_t>& pet) {
  return static_cast<std::uint16_t>(Added(pet, 0, 816) - pet[796] - pet[797]);
}

inline std::uint16_t PayloadSum(const std::vector<std::uint8_t>& pet, std::size_t payloadEnd) {
  return static_cast<std::uint16_t>(Added(pet, 816, payloadEnd));
}

inline std::uint16_t Stored(const std::vector<std::uint8_t>& pet, std::size_t at) {
  return static_cast<std::uint16_t>(pet[at] | pet[at + 1] << 8);
}

inline void Store(std::vector<std::uint8_t>& pet, std::size_t at, std::uint16_t value) {
  pet[at] = static_cast<std::uint8_t>(value);
  pet[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace checksum_rule

inline void SetGameChecksums(std::vector<std::uint8_t>& pet, std::size_t payloadEnd) {
  checksum_rule::Store(pet, 798, checksum_rule::PayloadSum(pet, payloadEnd));
  checksum_rule::Store(pet, 796, checksum_rule::HeaderSum(pet));
}

inline bool GameChecksumsHold(const std::vector<std::uint8_t>& pet, std::size_t payloadEnd) {
  return checksum_rule::Stored(pet, 798) == checksum_rule::PayloadSum(pet, payloadEnd) &&
         checksum_rule::Stored(pet, 796) == checksum_rule::HeaderSum(pet);
}

// All the file's bytes added up, as a rescue that cannot rewrite the
// checksums must keep them.
inline std::uint64_t ByteSum(const std::vector<std::uint8_t>& pet) {
  std::uint64_t sum = 0;
  for (const std::uint8_t byte : pet) sum += byte;
  return sum;
}

}  // namespace testing_support
