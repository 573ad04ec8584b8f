# Third-party libraries, all from Debian packages (scripts/install-deps lists them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets Test)
# Debian 12's qt6-charts-dev ships a CMake package that asks for Qt6OpenGL's, which only
# libqt6opengl6-dev provides and nothing pulls in; the charts need no OpenGL of ours, so without
# it the installed library and headers are used directly.
find_package(Qt6 QUIET COMPONENTS Charts)
if(NOT TARGET Qt6::Charts)
  find_library(QT6_CHARTS_LIBRARY NAMES Qt6Charts REQUIRED)
  find_path(QT6_CHARTS_INCLUDE_DIR NAMES QtCharts/QChart PATH_SUFFIXES qt6 REQUIRED)
  add_library(Qt6::Charts SHARED IMPORTED)
  set_target_properties(Qt6::Charts PROPERTIES
    IMPORTED_LOCATION "${QT6_CHARTS_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QT6_CHARTS_INCLUDE_DIR};${QT6_CHARTS_INCLUDE_DIR}/QtCharts"
    INTERFACE_LINK_LIBRARIES Qt6::Widgets)
endif()
find_package(SDL2 REQUIRED)
find_package(SDL2_mixer REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(SQLiteCpp REQUIRED)
find_package(CURL REQUIRED)
# SHA-256 comes from OpenSSL on Linux (four times libsodium's speed there) and from libsodium on
# Windows, which has no OpenSSL of its own to keep up to date (base/sha256.cpp).
if(NOT WIN32)
  find_package(OpenSSL REQUIRED)
endif()
find_package(nlohmann_json 3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(CLI11 REQUIRED)
find_package(tomlplusplus REQUIRED)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(ESPEAK_NG REQUIRED IMPORTED_TARGET espeak-ng)
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
pkg_check_modules(LAME IMPORTED_TARGET lame)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
# On Windows the two modules (velora-images, velora-pdf) are built when scripts/windows has
# cross-built their libraries; without them the tabs say the module is missing.
if(WIN32)
  set(VELORA_MODULE_LIBS_REQUIRED)
else()
  set(VELORA_MODULE_LIBS_REQUIRED REQUIRED)
endif()
pkg_check_modules(GRAPHICSMAGICK ${VELORA_MODULE_LIBS_REQUIRED} IMPORTED_TARGET GraphicsMagick++)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
if(WIN32)
  # scripts/windows compiles MuPDF's third-party libraries into its libmupdf-third, with MuPDF's
  # own settings; only JPEG and zlib are DLLs of their own.
  find_library(VELORA_MUPDF_LIBRARY mupdf)
  find_library(VELORA_MUPDF_THIRD_LIBRARY mupdf-third)
  if(VELORA_MUPDF_LIBRARY AND VELORA_MUPDF_THIRD_LIBRARY)
    find_package(ZLIB REQUIRED)
    pkg_check_modules(MUPDF_DEPS IMPORTED_TARGET libjpeg)
    # The module exports its own entry points only, not those of the static libraries.
    set(VELORA_MUPDF_SYSTEM_LIBS ZLIB::ZLIB -Wl,--exclude-libs,ALL)
  endif()
else()
  set(VELORA_MUPDF_LIBRARY mupdf)
  set(VELORA_MUPDF_THIRD_LIBRARY mupdf-third)
  set(VELORA_MUPDF_SYSTEM_LIBS m)
  pkg_check_modules(MUPDF_DEPS REQUIRED IMPORTED_TARGET freetype2 harfbuzz libopenjp2 jbig2dec libjpeg zlib mujs gumbo)
endif()

if(VELORA_BUILD_TESTS)
  find_package(GTest REQUIRED)
  pkg_check_modules(CPP_HTTPLIB IMPORTED_TARGET cpp-httplib)
endif()
if(VELORA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# MuPDF ships only static archives and an inaccurate pkg-config file: link it by hand.
if(TARGET PkgConfig::MUPDF_DEPS)
  add_library(velora_mupdf INTERFACE)
  target_link_libraries(velora_mupdf INTERFACE ${VELORA_MUPDF_LIBRARY} ${VELORA_MUPDF_THIRD_LIBRARY} PkgConfig::MUPDF_DEPS
                                               ${VELORA_MUPDF_SYSTEM_LIBS})
endif()

# LAME's pkg-config file is missing on some installs; fall back to the plain library name.
if(NOT TARGET PkgConfig::LAME)
  add_library(PkgConfig::LAME INTERFACE IMPORTED)
  set_target_properties(PkgConfig::LAME PROPERTIES INTERFACE_LINK_LIBRARIES mp3lame)
endif()
