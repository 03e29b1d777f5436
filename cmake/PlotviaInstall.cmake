# The installable Plotvia: one library, libplotvia (static by default, shared with
# -DBUILD_SHARED_LIBS=ON, exporting only the host API), holding the objects of every internal
# library, the look and plotvia::Chart among them; the public headers; the plotvia command; a
# CMake package (find_package(Plotvia) gives Plotvia::plotvia); a pkg-config file. The Debian
# packages are PlotviaPackage.cmake's.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PLOTVIA_PARTS plv_sys plv_gdi plv_win plv_ole kvtime kvsamples plotvia_sources plotvia_chart
    plotvia_look plotvia_api)
add_library(plotvia_lib)
foreach(part IN LISTS PLOTVIA_PARTS)
  target_sources(plotvia_lib PRIVATE $<TARGET_OBJECTS:${part}>)
endforeach()
set_target_properties(plotvia_lib PROPERTIES
    OUTPUT_NAME plotvia EXPORT_NAME plotvia LINKER_LANGUAGE CXX
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
target_include_directories(plotvia_lib INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(plotvia_lib INTERFACE cxx_std_20)

# The libraries the objects call, as standard imported targets a consumer can find again.
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(date REQUIRED) # the zone database, for calendar time axes
find_package(X11)
set(PLOTVIA_DEPENDENCIES Freetype Fontconfig PNG JPEG GIF date)
set(plotvia_dependency_targets Freetype::Freetype Fontconfig::Fontconfig PNG::PNG JPEG::JPEG
    GIF::GIF date::date-tz)
set(PLOTVIA_PKG_REQUIRES "freetype2 fontconfig libpng cairo libmosquitto")
# cairo has no CMake package of its own: pkg-config finds it, here and for a consumer
# (PlotviaConfig.cmake makes the same imported target).
list(APPEND plotvia_dependency_targets PkgConfig::PLV_CAIRO PkgConfig::PLV_MOSQUITTO)
find_package(Cups REQUIRED)
list(APPEND PLOTVIA_DEPENDENCIES Cups)
list(APPEND plotvia_dependency_targets Cups::Cups)
# The table sources: SQLite files, PostgreSQL servers, and the threads that read their slices.
find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
find_package(Threads REQUIRED)
list(APPEND PLOTVIA_DEPENDENCIES SQLite3 PostgreSQL Threads)
list(APPEND plotvia_dependency_targets SQLite::SQLite3 PostgreSQL::PostgreSQL Threads::Threads)
# (plotvia.pc names them by library: libpq's own file asks a static link for libraries that
# only come shared.)
if(X11_FOUND)
  list(APPEND PLOTVIA_DEPENDENCIES X11)
  list(APPEND plotvia_dependency_targets X11::X11)
  string(APPEND PLOTVIA_PKG_REQUIRES " x11")
endif()
target_link_libraries(plotvia_lib PRIVATE ${plotvia_dependency_targets})

# A shared libplotvia exports the host API only; everything else stays inside the library.
function(plotvia_export_host_api_only target)
  target_link_options(${target} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/plotvia.map -Wl,--no-undefined)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/plotvia.map)
endfunction()
if(BUILD_SHARED_LIBS)
  plotvia_export_host_api_only(plotvia_lib)
  set(PLOTVIA_STATIC OFF)
else()
  set(PLOTVIA_STATIC ON)
  # The tests still see a host linked against the shared form, so that the export list stays
  # complete.
  add_library(plotvia_shared_check SHARED)
  foreach(part IN LISTS PLOTVIA_PARTS)
    target_sources(plotvia_shared_check PRIVATE $<TARGET_OBJECTS:${part}>)
  endforeach()
  set_target_properties(plotvia_shared_check PROPERTIES OUTPUT_NAME plotvia-shared-check
                        LINKER_LANGUAGE CXX)
  target_link_libraries(plotvia_shared_check PRIVATE ${plotvia_dependency_targets})
  target_include_directories(plotvia_shared_check INTERFACE ${PROJECT_SOURCE_DIR}/include)
  plotvia_export_host_api_only(plotvia_shared_check)
endif()
add_library(Plotvia::plotvia ALIAS plotvia_lib)

# The resource modules live next to the library. A program that carries the chart itself (the
# plotvia command, a host linked against the static library) looks for them in its own directory
# and then in the library directory of its installation.
plotvia_copy_resource_modules(${PROJECT_BINARY_DIR})
file(RELATIVE_PATH plotvia_library_from_program ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR})
target_compile_definitions(plotvia_chart PRIVATE
    PLOTVIA_LIBRARY_DIR_FROM_PROGRAM="${plotvia_library_from_program}")

# ---- what `cmake --install` puts where ----------------------------------------------------------
install(TARGETS plotvia_lib EXPORT PlotviaTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
plotvia_install_resource_modules(${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/plotvia
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
if(TARGET plotvia)
  install(TARGETS plotvia RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(plotvia_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Plotvia)
install(EXPORT PlotviaTargets NAMESPACE Plotvia:: DESTINATION ${plotvia_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/PlotviaConfig.cmake.in
    ${PROJECT_BINARY_DIR}/PlotviaConfig.cmake INSTALL_DESTINATION ${plotvia_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PlotviaConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/PlotviaConfig.cmake
              ${PROJECT_BINARY_DIR}/PlotviaConfigVersion.cmake
        DESTINATION ${plotvia_cmake_dir})

# pkg-config: `pkg-config --cflags --libs plotvia` (add --static for the static library).
file(RELATIVE_PATH PLOTVIA_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${CMAKE_CURRENT_LIST_DIR}/plotvia.pc.in ${PROJECT_BINARY_DIR}/plotvia.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/plotvia.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
