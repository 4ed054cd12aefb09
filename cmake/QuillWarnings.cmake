# Warnings on in our own code (not in third-party headers); errors with QUILL_WERROR, which
# scripts/build, scripts/test and scripts/fuzz turn on and a packager's build leaves off.
function(quill_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wcast-align -Wformat=2
    $<$<BOOL:${QUILL_WERROR}>:-Werror>
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    $<$<CXX_COMPILER_ID:Clang>:-Wshadow-uncaptured-local>)
endfunction()

# Programs that travel inside every ebook or tool carry no symbols or debug information.
function(quill_distributed target)
  target_link_options(${target} PRIVATE -s)
endfunction()
