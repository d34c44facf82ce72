# libsodium compiled from its source, for the builds that cannot link the
# system's library (Windows, the page): the target `sodium`, a static
# library of the parts a sealed text uses (Argon2id, the XChaCha20-Poly1305
# secret stream, and what sodium_init sets up) from SODIUM_SOURCE_DIR
# (Debian's source, unpacked with its patches by fetch_sodium_source in
# scripts/setup.sh). Plain C throughout: the vector variants of each part
# compile to nothing without their HAVE_ switches, so the reference code
# runs, on every system alike.
set(SODIUM_SOURCE_DIR "" CACHE PATH "Debian's libsodium source, unpacked with its patches")
set(SODIUM_SRC ${SODIUM_SOURCE_DIR}/src/libsodium)
if(NOT EXISTS "${SODIUM_SRC}/include/sodium/crypto_secretstream_xchacha20poly1305.h")
  message(FATAL_ERROR "SODIUM_SOURCE_DIR (${SODIUM_SOURCE_DIR}) holds no libsodium source")
endif()
enable_language(C)
# The version header the source's own build makes from its template.
file(STRINGS ${SODIUM_SOURCE_DIR}/configure.ac SODIUM_AC_INIT REGEX "^AC_INIT\\(")
string(REGEX MATCH "\\[([0-9.]+)\\]" _ "${SODIUM_AC_INIT}")
set(VERSION ${CMAKE_MATCH_1})
file(STRINGS ${SODIUM_SOURCE_DIR}/configure.ac SODIUM_MAJOR REGEX "^SODIUM_LIBRARY_VERSION_MAJOR=")
file(STRINGS ${SODIUM_SOURCE_DIR}/configure.ac SODIUM_MINOR REGEX "^SODIUM_LIBRARY_VERSION_MINOR=")
string(REGEX REPLACE ".*=" "" SODIUM_LIBRARY_VERSION_MAJOR "${SODIUM_MAJOR}")
string(REGEX REPLACE ".*=" "" SODIUM_LIBRARY_VERSION_MINOR "${SODIUM_MINOR}")
set(SODIUM_LIBRARY_MINIMAL_DEF "")
set(SODIUM_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/sodium-include)
configure_file(${SODIUM_SRC}/include/sodium/version.h.in ${SODIUM_GENERATED}/sodium/version.h @ONLY)
# It includes export.h from its own folder.
configure_file(${SODIUM_SRC}/include/sodium/export.h ${SODIUM_GENERATED}/sodium/export.h COPYONLY)
file(GLOB_RECURSE SODIUM_C CONFIGURE_DEPENDS
     ${SODIUM_SRC}/sodium/*.c
     ${SODIUM_SRC}/randombytes/*.c
     ${SODIUM_SRC}/crypto_pwhash/crypto_pwhash.c
     ${SODIUM_SRC}/crypto_pwhash/argon2/*.c
     ${SODIUM_SRC}/crypto_generichash/*.c
     ${SODIUM_SRC}/crypto_secretstream/*.c
     ${SODIUM_SRC}/crypto_core/hchacha20/*.c
     ${SODIUM_SRC}/crypto_core/hsalsa20/*.c
     ${SODIUM_SRC}/crypto_core/salsa/*.c
     ${SODIUM_SRC}/crypto_core/ed25519/ref10/*.c
     ${SODIUM_SRC}/crypto_stream/chacha20/*.c
     ${SODIUM_SRC}/crypto_stream/salsa20/*.c
     ${SODIUM_SRC}/crypto_onetimeauth/*.c
     ${SODIUM_SRC}/crypto_verify/*.c
     ${SODIUM_SRC}/crypto_scalarmult/curve25519/*.c)
add_library(sodium STATIC ${SODIUM_C})
target_include_directories(sodium PUBLIC ${SODIUM_GENERATED} ${SODIUM_SRC}/include
                           PRIVATE ${SODIUM_GENERATED}/sodium ${SODIUM_SRC}/include/sodium)
# CONFIGURED: the settings below stand for its configure step. Both Windows
# on x86-64 and WebAssembly are little-endian.
target_compile_definitions(sodium PUBLIC SODIUM_STATIC=1 PRIVATE CONFIGURED=1 NATIVE_LITTLE_ENDIAN=1)
set_target_properties(sodium PROPERTIES C_STANDARD 99 C_EXTENSIONS ON)
target_compile_options(sodium PRIVATE -w)
if(WIN32)
  # Its own random source calls RtlGenRandom.
  target_link_libraries(sodium PRIVATE advapi32)
endif()
