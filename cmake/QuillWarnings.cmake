# Warnings on and treated as errors in our own code (not in third-party headers).
function(quill_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror -Wnon-virtual-dtor -Wcast-align -Wformat=2
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    $<$<CXX_COMPILER_ID:Clang>:-Wshadow-uncaptured-local>)
endfunction()

# Programs that travel inside every ebook or tool carry no symbols or debug information.
function(quill_distributed target)
  target_link_options(${target} PRIVATE -s)
endfunction()
