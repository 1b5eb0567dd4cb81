# The compile and link flags of every target, which the top-level
# CMakeLists.txt includes before it adds its targets: warnings, the
# sanitizers, sections, hardening, the static C++ runtime, reproducible
# programs and the line comparison's form; and those of some targets,
# which their CMakeLists.txt give them by these names.
add_compile_options(-Wall -Wextra -Wpedantic)

# The programs' code throws nothing: built without exceptions, the
# programs carry none of the C++ runtime's machinery for them.
set(BITMAP_TOOLS_PROGRAM_OPTIONS -fno-exceptions)
# g++ 12 asks for every field of a struct even in designated initializers,
# which the tests use to set one option of a run or a fake read.
set(BITMAP_TOOLS_TEST_OPTIONS -Wno-missing-field-initializers)
# libFuzzer's main, in the fuzz targets alone.
set(BITMAP_TOOLS_FUZZ_LINK_OPTIONS -fsanitize=fuzzer)

# The sanitizers every target is built with, as -fsanitize= takes them
# ("address,undefined"); none by default. A finding stops the run.
set(BITMAP_TOOLS_SANITIZE "" CACHE STRING "Sanitizers to build with, as -fsanitize= takes them")
if(BITMAP_TOOLS_SANITIZE)
  set(sanitizers ${BITMAP_TOOLS_SANITIZE})
  if(BITMAP_TOOLS_FUZZ)
    # libFuzzer's coverage in everything; its main only in the fuzz targets.
    string(PREPEND sanitizers "fuzzer-no-link,")
  endif()
  add_compile_options(-fsanitize=${sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${sanitizers})
endif()

# Flags beyond the language's are used only where the toolchain takes
# them, so that a toolchain not tried here still gets a working build.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
function(add_compile_options_if_taken)
  foreach(flag IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "compiler_takes${flag}" taken)
    check_cxx_compiler_flag(${flag} ${taken})
    if(${taken})
      add_compile_options(${flag})
    endif()
  endforeach()
endfunction()
function(add_link_options_if_taken)
  foreach(flag IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "linker_takes${flag}" taken)
    check_linker_flag(CXX ${flag} ${taken})
    if(${taken})
      add_link_options(${flag})
    endif()
  endforeach()
endfunction()

# Sections let the linker drop what the programs never call, which also
# saves start-up work.
add_compile_options_if_taken(-ffunction-sections -fdata-sections)
add_link_options_if_taken(-Wl,--gc-sections)

# The hardening that Debian's build flags give every package, in every
# build type. The stack protector goes to the linker too, which on some
# systems (Windows) then links its library. _FORTIFY_SOURCE needs the
# optimiser, and beside a sanitizer its checked copies would stand in for
# the sanitizer's own checks.
set(CMAKE_REQUIRED_FLAGS -Wformat)
check_cxx_compiler_flag(-Werror=format-security compiler_takes_format_security)
unset(CMAKE_REQUIRED_FLAGS)
if(compiler_takes_format_security)
  add_compile_options(-Wformat -Werror=format-security)
endif()
check_cxx_compiler_flag(-fstack-protector-strong compiler_takes_stack_protector)
if(compiler_takes_stack_protector)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-fstack-protector-strong)
endif()
if(NOT BITMAP_TOOLS_SANITIZE)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
add_link_options_if_taken(-Wl,-z,relro,-z,now)

# The C++ runtime is linked in statically: loading the shared libstdc++
# would cost a single run many times the work of converting an icon, and
# the programs (and the tests, on every target) then depend on nothing but
# the C library. On Windows everything is linked in, so that the programs
# need no DLL but the system's.
add_link_options_if_taken(-static-libstdc++ -static-libgcc)
if(WIN32)
  add_link_options_if_taken(-static)
endif()
# A Windows program's header holds the time of its linking, unless the
# linker is told otherwise: the same sources should give the same bytes.
add_link_options_if_taken(-Wl,--no-insert-timestamp)

# The line fast path compares with SSE2 where the compiler targets it; this
# makes it take the portable form, of 8-byte words, there too.
option(BITMAP_TOOLS_PORTABLE_LINES "Compare lines in 8-byte words even where SSE2 is there" OFF)
if(BITMAP_TOOLS_PORTABLE_LINES)
  add_compile_definitions(BITMAP_TOOLS_PORTABLE_LINES)
endif()
