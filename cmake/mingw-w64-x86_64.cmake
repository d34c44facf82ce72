# Cross-building for 64-bit Windows with Debian's MinGW-w64
# (g++-mingw-w64-x86-64-win32):
#   cmake -S . -B build-windows -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake
#         -DBROTLI_SOURCE_DIR=...   (scripts/windows does it all)
# Nothing of ours starts a thread, so the compiler with Windows' own threads
# does: it needs no threads library beside the executables.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VEXTREL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEXTREL_MINGW}-gcc-win32)
set(CMAKE_CXX_COMPILER ${VEXTREL_MINGW}-g++-win32)
set(CMAKE_RC_COMPILER ${VEXTREL_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VEXTREL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Everything linked in, the C++ library and the compiler's helpers too, so
# the folder of executables needs nothing else on any Windows machine.
# -O2, as the Linux build has it: the same code at the same speed (GCC 12's
# -O3 also warns falsely about std::string there).
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# A release ships as it is built: no symbol table (the uu tools lose 0.4 MB
# each of their 0.6 MB).
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
