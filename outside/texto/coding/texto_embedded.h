#pragma once
// A file's bytes placed in the program by the assembler, 16-byte aligned,
// between the symbols NAME_begin and NAME_end: the compiled-in models.

#define TEXTO_EMBED_FILE(name, file)                                                   \
  asm(".section .rodata\n"                                                            \
      ".balign 16\n" #name "_begin:\n"                                                \
      ".incbin \"" file "\"\n" #name "_end:\n"                                        \
      ".previous\n");                                                                 \
  extern "C" const char name##_begin[];                                               \
  extern "C" const char name##_end[];
