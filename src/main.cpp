/*
 * Sets up the application object, creates the main form, then hands control to Run.
 */
#include "ProgramEntry.h"
#include "ProgramInfo.h"
#include "TApplication.h"
#include "uFrmMain.h"

void ProgramMain() {
  Application->Initialize();
  Application->SetProgramInfo(ProgramInfo());
  Application->SetMainFormOnTaskBar(true);
  Application->CreateForm(FrmMain);
  Application->Run();
}
