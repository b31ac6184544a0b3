/*
 * Turns the stat bytes of PetImage into report lines, one per StatTable row, between fixed rule
 * and spacer lines.
 */
#include <charconv>
#include <string>

#include "pet/pet_image.h"
#include "pet/stat_table.h"

namespace pet {

std::string StatLine(std::uint8_t value, const char* label) {
  // Three digits hold 255, the largest byte, so to_chars cannot run out of room.
  char digits[3];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  std::string line(digits, end);
  line += label;
  return line;
}

void ShowStats(ReportSink& report) {
  report.Append("--------");
  for (const Stat& stat : StatTable) {
    report.Append(StatLine(PetImage.Data[stat.Offset], stat.Label));
  }
  report.Append(" ");
  report.Append(" ");
}

}  // namespace pet
