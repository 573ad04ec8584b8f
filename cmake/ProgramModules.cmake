# The modules of ours that the core opens on first use. The programs look for them only where the
# executable is (base/dynamic_library.cpp), never in a folder named at build time, so the test and
# benchmark folders of a build get links to the ones in bin/.
set(VELORA_PROGRAM_MODULES velora-images.so velora-pdf.so)

function(velora_link_program_modules folder)
  file(MAKE_DIRECTORY ${folder})
  foreach(module IN LISTS VELORA_PROGRAM_MODULES)
    file(CREATE_LINK ${CMAKE_BINARY_DIR}/bin/${module} ${folder}/${module} SYMBOLIC)
  endforeach()
endfunction()
