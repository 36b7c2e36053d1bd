# Shared compile options: warnings for every target of ours, sanitizers when asked.
add_library(zev_options INTERFACE)
target_compile_options(zev_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
# The same floating point at every optimisation level: a multiply and an add stay two roundings.
# GCC fuses them into one where the machine has the instruction (every 64-bit ARM), and only when
# optimising, so the debug and release builds would simulate different bits (the determinism
# test's recorded state).
target_compile_options(zev_options INTERFACE -ffp-contract=off)
if(ZEV_WARNINGS_AS_ERRORS)
  target_compile_options(zev_options INTERFACE -Werror)
endif()
if(ZEV_SANITIZE)
  target_compile_options(zev_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(zev_options INTERFACE -fsanitize=address,undefined)
endif()
if(ZEV_FUZZ)
  # Every library is instrumented for coverage-guided fuzzing; only the fuzz programs link the
  # fuzzer's own main (tests/fuzz). clang 14 cannot assemble the function-type check beside the
  # coverage counters ("cannot represent a difference across sections"), so that one check is off.
  target_compile_options(zev_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zev_options INTERFACE -fsanitize=address,undefined)
endif()
