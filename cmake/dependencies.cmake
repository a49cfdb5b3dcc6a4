# Debian packages installed by scripts/setup.
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(CURL REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
# Debian's FLTK CMake package is incomplete: find the library and header directly.
find_library(FLTK_LIBRARY fltk REQUIRED)
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
find_package(X11 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_path(GSL_INCLUDE_DIR gsl/narrow REQUIRED)

add_library(tvnk_fltk INTERFACE)
target_include_directories(tvnk_fltk INTERFACE ${FLTK_INCLUDE_DIR})
target_link_libraries(tvnk_fltk INTERFACE ${FLTK_LIBRARY} X11::X11)

# cpp-httplib: stand-in servers in tools/ and tests only, never the program.
# Debian ships it as a compiled library; its pkg-config file carries the feature
# macros the library was built with (the class layouts depend on them).
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(tvnk_httplib INTERFACE)
target_link_libraries(tvnk_httplib INTERFACE PkgConfig::CPP_HTTPLIB ZLIB::ZLIB Threads::Threads)

add_library(tvnk_gsl INTERFACE)
target_include_directories(tvnk_gsl INTERFACE ${GSL_INCLUDE_DIR})

set(TVNK_EXTERNAL_LIBS fmt::fmt pugixml::pugixml nlohmann_json::nlohmann_json CURL::libcurl
    PkgConfig::LIBZIP tvnk_fltk tvnk_gsl Threads::Threads)
