# One library target per folder. Sources are picked up by glob so that adding
# a file needs no edit here; a folder without sources yet is an interface
# target, so that the layers above can already name it.
#
# DEPS are the layers below, linked PUBLIC: their headers are part of this
# layer's own. PKG are the outside libraries a platform part is built on,
# linked PRIVATE: their headers stay inside the part, so nothing above
# platform/ can include SDL2, FreeType, FFmpeg, ImageMagick or libzip. An
# interface target has no sources to use them yet, and linking them as its
# interface would hand them to every layer above; it takes them when its
# first source arrives.
function(diascope_layer name dir)
  cmake_parse_arguments(L "" "" "DEPS;PKG" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ${L_PKG})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

# A test executable per folder of tests/, each test known to CTest by name.
# PKG names the outside libraries a test itself calls (to make fixtures or
# to look behind the platform layer).
function(diascope_tests name dir)
  cmake_parse_arguments(T "" "" "DEPS;PKG" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(srcs)
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${T_DEPS} ${T_PKG} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE
      DIASCOPE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
      DIASCOPE_BUILD_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
endfunction()
