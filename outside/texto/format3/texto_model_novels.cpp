// The third format's model, its bytes placed in the program by the assembler.
#include <string_view>

#include "novel_model.h"
#include "texto_embedded.h"

#ifndef TEXTO_NOVEL_MODEL_FILE
#error "TEXTO_NOVEL_MODEL_FILE names the model file to compile in"
#endif

TEXTO_EMBED_FILE(texto_novel_model, TEXTO_NOVEL_MODEL_FILE)

namespace texto {

const NovelModel& NovelModel::Novels() {
  static const NovelModel model(std::string_view(texto_novel_model_begin,
                                                 static_cast<std::size_t>(texto_novel_model_end - texto_novel_model_begin)));
  return model;
}

}  // namespace texto
