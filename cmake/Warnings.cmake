# Warning, sanitizer and link flags shared by every target of the project.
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

# A one-line change relinks the window and every window test, each some 60 MB with its debug
# information: GNU gold and debug information kept beside the objects (.dwo) make that a second
# instead of three.
option(VELORA_FAST_LINK "Link with GNU gold and split debug information" ON)
if(VELORA_FAST_LINK AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=gold" VELORA_HAVE_GOLD)
  if(VELORA_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
    add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)
  endif()
endif()
