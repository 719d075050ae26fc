# Every third-party library comes from Debian's packages (scripts/setup installs them).
# Targets are made here once so each room links by name; a room's public header never
# includes these libraries.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(glm REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(SQLite3 REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json REQUIRED)
if(CHOMPTON_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(CHOMPTON_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# SDL2 is opened at run time (platform/core/runtime_library.h): the rooms build against its
# headers only, so an executable does not load it, and the libraries it brings, before main.
add_library(chompton_sdl2_headers INTERFACE)
target_include_directories(chompton_sdl2_headers SYSTEM INTERFACE
  $<TARGET_PROPERTY:PkgConfig::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(chompton_sdl2_headers INTERFACE
  $<TARGET_PROPERTY:PkgConfig::SDL2,INTERFACE_COMPILE_OPTIONS>)
target_compile_definitions(chompton_sdl2_headers INTERFACE CHOMPTON_SDL2_SONAME="libSDL2-2.0.so.0")
target_link_libraries(chompton_sdl2_headers INTERFACE ${CMAKE_DL_LIBS})
# libepoxy likewise, opened by the window (platform/render/gl_functions.h).
add_library(chompton_epoxy_headers INTERFACE)
target_include_directories(chompton_epoxy_headers SYSTEM INTERFACE
  $<TARGET_PROPERTY:PkgConfig::EPOXY,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(chompton_epoxy_headers INTERFACE CHOMPTON_EPOXY_SONAME="libepoxy.so.0")
target_link_libraries(chompton_epoxy_headers INTERFACE ${CMAKE_DL_LIBS})

# Recast/Detour ships no CMake or pkg-config files on Debian.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
find_library(DETOUR_CROWD_LIBRARY DetourCrowd REQUIRED)
add_library(chompton_recast INTERFACE)
target_include_directories(chompton_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(chompton_recast INTERFACE ${DETOUR_CROWD_LIBRARY} ${DETOUR_LIBRARY} ${RECAST_LIBRARY})

# stb is header-only; one room compiles each implementation.
find_path(STB_INCLUDE_DIR stb_truetype.h PATH_SUFFIXES stb REQUIRED)
add_library(chompton_stb INTERFACE)
target_include_directories(chompton_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
