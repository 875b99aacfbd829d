# Cross-compiling for 64-bit Windows with Debian's mingw-w64 toolchain (the
# posix thread model, which std::thread and GoogleTest need):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
# More roots for libraries built for Windows (our dependency cache) can be
# passed with -DCMAKE_FIND_ROOT_PATH=<folder>; the toolchain's own root is
# added after them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(sz_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${sz_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${sz_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${sz_mingw_triple}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${sz_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program must run on a bare Windows: the C and C++ runtimes and
# winpthreads are linked in, and zlib is taken as a static library.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)
