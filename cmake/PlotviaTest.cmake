# plotvia_add_test(NAME name [USES_DISPLAY] SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable per folder, registered with CTest in the order the folders are added.
# USES_DISPLAY: the tests open windows on the X display. Such windows take the keyboard when they
# are activated, so these tests take turns: none steals the keyboard from one that presses real
# keys.
find_package(GTest REQUIRED)
function(plotvia_add_test)
  cmake_parse_arguments(T "USES_DISPLAY" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
      PLOTVIA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PLOTVIA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # Tests never touch the user's registry file.
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300 ENVIRONMENT "PLOTVIA_REGISTRY=memory")
  if(T_USES_DISPLAY)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK x11-display)
  endif()
endfunction()
