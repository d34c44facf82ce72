// The third format's model, its bytes placed in the program by the assembler.
#include <string_view>

#include "novel_model.h"

#ifndef TEXTO_NOVEL_MODEL_FILE
#error "TEXTO_NOVEL_MODEL_FILE names the model file to compile in"
#endif

asm(".section .rodata\n"
    ".balign 16\n"
    "texto_novel_model_begin:\n"
    ".incbin \"" TEXTO_NOVEL_MODEL_FILE "\"\n"
    "texto_novel_model_end:\n"
    ".previous\n");

extern "C" const char texto_novel_model_begin[];
extern "C" const char texto_novel_model_end[];

namespace texto {

const NovelModel& NovelModel::Novels() {
  static const NovelModel model(std::string_view(texto_novel_model_begin,
                                                 static_cast<std::size_t>(texto_novel_model_end - texto_novel_model_begin)));
  return model;
}

}  // namespace texto
