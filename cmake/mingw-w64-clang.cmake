# Cross-compiling for 64-bit Windows with clang and lld on the libraries of Debian's mingw-w64
# (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-clang.cmake
# Unlike mingw-w64's GCC, which emulates thread-local variables with a call at every access,
# clang gives them the system's own thread-local storage: the search's per-thread tables are
# read as fast as on Linux.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
# The C++ library and its headers are those of mingw-w64's GCC (the newest one installed).
file(GLOB TAVIN_MINGW_GCC_DIRS /usr/lib/gcc/${TAVIN_MINGW_PREFIX}/*-posix)
list(GET TAVIN_MINGW_GCC_DIRS -1 TAVIN_MINGW_GCC)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TAVIN_MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${TAVIN_MINGW_PREFIX})
set(CMAKE_CXX_FLAGS_INIT "-isystem ${TAVIN_MINGW_GCC}/include/c++ -isystem ${TAVIN_MINGW_GCC}/include/c++/${TAVIN_MINGW_PREFIX}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -fuse-ld=lld -L${TAVIN_MINGW_GCC}")
