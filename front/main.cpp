#include "front/application.h"
#include "front/tform1.h"
#include "pet/interrupt_cleanup.h"

int main(int argc, char* argv[]) {
  PellorinApplication app(argc, argv);
  // A session ending mid-save must not leave the temporary copy behind.
  pet::RemoveTemporaryOnInterrupt();
  front::SetUpApplication(app);

  TForm1 form;
  Form1 = &form;
  form.show();

  const int status = PellorinApplication::exec();
  Form1 = nullptr;
  return status;
}
