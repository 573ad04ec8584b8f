# Warning and sanitizer flags shared by every target of the project.
add_library(velora_warnings INTERFACE)
target_compile_options(velora_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
# GCC 12 reports false positives of these two through std::optional and Qt's containers at -O2.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(velora_warnings INTERFACE -Wno-maybe-uninitialized -Wno-restrict)
endif()
if(VELORA_WERROR)
  target_compile_options(velora_warnings INTERFACE -Werror)
endif()

if(VELORA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VELORA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT VELORA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VELORA_SANITIZE must be empty, address or thread")
endif()
