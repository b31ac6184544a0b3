/*
 * Defines the process-wide storage that loads and saves share.
 */
#include "pet/pet_image.h"

#include "pet/file_handle.h"

namespace pet {

Image PetImage;
std::uint8_t Block[BlockSize];
FileHandle PetFile;

}  // namespace pet
