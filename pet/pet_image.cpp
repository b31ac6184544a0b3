#include "pet/pet_image.h"

namespace pet {

Image PetImage;
std::uint8_t Block[BlockSize];
FileHandle PetFile;

}  // namespace pet
