#include <clocale>

#include "app/Unit1.h"
#include "platform/Application.h"
#include "text/LineBreaks.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  SetCurrentLeadBytes(LeadBytesOfCurrentLocale());
  TApplication application(argc, argv);
  Application->Initialize();
  Application->SetTitle("vextrel");
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
