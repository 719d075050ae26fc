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
