#include "ProgramEntry.h"
#include "ProgramResources.h"
#include "TApplication.h"
#include "uFrmMain.h"

void ProgramMain() {
  Application->Initialize();
  Application->SetResources(ProgramResources());
  Application->SetMainFormOnTaskBar(true);
  Application->CreateForm(FrmMain);
  Application->Run();
}
