#include "app/Unit1.h"

bool TForm1::RunProgramAndWaitForRelease(const std::string& /*commandLine*/,
                                         RunResult* /*result*/) {
  return false;
}
