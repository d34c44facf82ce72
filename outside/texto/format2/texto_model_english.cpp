// The English model, its bytes placed in the program by the assembler.
#include <string_view>

#include "texto_embedded.h"
#include "texto_model.h"

#ifndef TEXTO_MODEL_FILE
#error "TEXTO_MODEL_FILE names the model file to compile in"
#endif

TEXTO_EMBED_FILE(texto_english_model, TEXTO_MODEL_FILE)

namespace texto {

const Model& Model::English() {
  static const Model model(std::string_view(texto_english_model_begin,
                                            static_cast<std::size_t>(texto_english_model_end - texto_english_model_begin)));
  return model;
}

}  // namespace texto
