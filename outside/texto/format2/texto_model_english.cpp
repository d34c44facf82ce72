// The English model, its bytes placed in the program by the assembler.
#include <string_view>

#include "texto_model.h"

#ifndef TEXTO_MODEL_FILE
#error "TEXTO_MODEL_FILE names the model file to compile in"
#endif

asm(".section .rodata\n"
    ".balign 16\n"
    "texto_english_model_begin:\n"
    ".incbin \"" TEXTO_MODEL_FILE "\"\n"
    "texto_english_model_end:\n"
    ".previous\n");

extern "C" const char texto_english_model_begin[];
extern "C" const char texto_english_model_end[];

namespace texto {

const Model& Model::English() {
  static const Model model(std::string_view(texto_english_model_begin,
                                            static_cast<std::size_t>(texto_english_model_end - texto_english_model_begin)));
  return model;
}

}  // namespace texto
