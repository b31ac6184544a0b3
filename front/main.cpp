#include "front/application.h"
#include "front/tform1.h"

int main(int argc, char* argv[]) {
  PellorinApplication app(argc, argv);
  front::SetUpApplication(app);

  TForm1 form;
  Form1 = &form;
  form.show();

  const int status = PellorinApplication::exec();
  Form1 = nullptr;
  return status;
}
