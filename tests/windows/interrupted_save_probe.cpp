// Rescues the pet named by its argument and presses Ctrl+C on its own
// console while the save writes the temporary, as a player interrupting
// pellorin-cli.exe would. Exits 3 if the interrupt did not end it.
#include <windows.h>

#include "pet/interrupt_cleanup.h"
#include "pet/pet_image.h"
#include "pet/redistribute_neglect.h"
#include "pet/save_pet.h"
#include "pet/stat_table.h"
#include "pet/system/fault_seam.h"
#include "text/wide_text.h"

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 2) return 2;
  pet::RemoveTemporaryOnInterrupt();
  const std::string path = text::ToUtf8(argv[1]);
  pet::LoadPet(path);
  pet::RedistributeNeglect();
  pet::InstalledSaveFaultHook = [](pet::SaveStep step) {
    if (step == pet::SaveStep::WriteBlock) {
      ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
      // The handler runs on a thread of its own and ends the process.
      ::Sleep(10000);
    }
    return 0;
  };
  pet::SavePet(path);
  return 3;
}
