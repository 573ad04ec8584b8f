# Read after CMake's Windows platform rules (CMAKE_USER_MAKE_RULES_OVERRIDE): a MODULE library of
# ours keeps the .so suffix the programs open it by. Other projects (Qt's plugins) keep .dll.
if(PROJECT_NAME MATCHES "^Velora")
  set(CMAKE_SHARED_MODULE_SUFFIX .so)
endif()
