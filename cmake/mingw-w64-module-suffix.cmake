# Read after CMake's Windows platform rules (CMAKE_USER_MAKE_RULES_OVERRIDE): a MODULE library
# keeps the .so suffix the programs open it by.
set(CMAKE_SHARED_MODULE_SUFFIX .so)
