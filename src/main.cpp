#include "ProgramEntry.h"
#include "TApplication.h"
#include "uFrmMain.h"

void ProgramMain() {
  Application->Initialize();
  Application->SetMainFormOnTaskBar(true);
  Application->CreateForm(FrmMain);
  Application->Run();
}
