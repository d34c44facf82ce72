#pragma once
// A file's bytes placed in the program by the assembler, 16-byte aligned,
// between the symbols NAME_begin and NAME_end: the compiled-in models.
//
// ELF returns to the section it came from with ".previous"; PE/COFF has no
// such directive, so there the statement, which the compiler places before
// any code of its own, goes back to ".text", where it found itself. Where C
// names carry a prefix (32-bit Windows: "_"), the labels carry it too.

#define TEXTO_EMBED_STRING(x) #x
#define TEXTO_EMBED_EXPAND(x) TEXTO_EMBED_STRING(x)
#define TEXTO_EMBED_LABEL(name) TEXTO_EMBED_EXPAND(__USER_LABEL_PREFIX__) #name

#if defined(_WIN32)
#define TEXTO_EMBED_SECTION ".section .rdata,\"dr\"\n"
#define TEXTO_EMBED_BACK ".text\n"
#else
#define TEXTO_EMBED_SECTION ".section .rodata\n"
#define TEXTO_EMBED_BACK ".previous\n"
#endif

#define TEXTO_EMBED_FILE(name, file)                                                   \
  asm(TEXTO_EMBED_SECTION                                                             \
      ".balign 16\n" TEXTO_EMBED_LABEL(name##_begin) ":\n"                            \
      ".incbin \"" file "\"\n" TEXTO_EMBED_LABEL(name##_end) ":\n"                    \
      TEXTO_EMBED_BACK);                                                              \
  extern "C" const char name##_begin[];                                               \
  extern "C" const char name##_end[];
