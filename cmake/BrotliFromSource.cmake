# Brotli compiled from its source, for the builds that cannot link the
# system's library (Windows, the page): the target `brotli`, a static library
# of every C file of BROTLI_SOURCE_DIR (Debian's source, unpacked with its
# patches by fetch_brotli_source in scripts/setup.sh).
set(BROTLI_SOURCE_DIR "" CACHE PATH "Debian's Brotli source, unpacked with its patches")
if(NOT EXISTS "${BROTLI_SOURCE_DIR}/c/include/brotli/encode.h")
  message(FATAL_ERROR "BROTLI_SOURCE_DIR (${BROTLI_SOURCE_DIR}) holds no Brotli source")
endif()
enable_language(C)
file(GLOB BROTLI_C CONFIGURE_DEPENDS ${BROTLI_SOURCE_DIR}/c/common/*.c ${BROTLI_SOURCE_DIR}/c/dec/*.c
     ${BROTLI_SOURCE_DIR}/c/enc/*.c)
add_library(brotli STATIC ${BROTLI_C})
target_include_directories(brotli PUBLIC ${BROTLI_SOURCE_DIR}/c/include)
