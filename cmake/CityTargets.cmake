# One library per source folder, one test executable per test folder, one
# benchmark per bench source. Sources are globbed so a new file needs no edit.

# A library's include root holds its own folder alone, at its path under src/
# (a link in the build tree), so a library sees the folders of what it links
# and nothing else: an include of a layer above fails to build.
function(city_include_root name)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    set(_root ${PROJECT_BINARY_DIR}/include/${name})
    get_filename_component(_parent ${_root}/${_rel} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_root}/${_rel} SYMBOLIC)
    target_include_directories(${name} PUBLIC ${_root})
endfunction()

# A folder that the binder itself stands on (the scene) names BINDINGS_DEPENDS:
# its bindings.cpp then builds as ${name}_bindings, above both the folder and
# the binder. SUBFOLDERS names folders below this one whose sources join the
# same library.
function(city_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;BINDINGS_DEPENDS;SUBFOLDERS" ${ARGN})
    set(_globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    foreach(_sub ${ARG_SUBFOLDERS})
        list(APPEND _globs ${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/*.c)
    endforeach()
    file(GLOB _src CONFIGURE_DEPENDS ${_globs})
    if(ARG_BINDINGS_DEPENDS)
        list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/bindings.cpp)
        add_library(${name}_bindings STATIC ${CMAKE_CURRENT_SOURCE_DIR}/bindings.cpp)
        target_link_libraries(${name}_bindings PUBLIC ${name} ${ARG_BINDINGS_DEPENDS})
        target_compile_options(${name}_bindings PRIVATE ${CITY_WARNINGS})
    endif()
    add_library(${name} STATIC ${_src})
    city_include_root(${name})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    target_compile_options(${name} PRIVATE ${CITY_WARNINGS})
endfunction()

function(city_test name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${name} ${_src})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        CITY_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}"
        CITY_BUILD_DIR="${PROJECT_BINARY_DIR}")
    target_compile_options(${name} PRIVATE ${CITY_WARNINGS})
    if(CITY_SANITIZE)
        # The checks are the same without optimisation, which costs most of a
        # sanitized test's compile; the code under test keeps its -O1.
        target_compile_options(${name} PRIVATE -O0)
    endif()
    # Sanitized code runs a few times slower.
    set(_timeout 120)
    if(CITY_SANITIZE)
        set(_timeout 600)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        PROPERTIES TIMEOUT ${_timeout})
endfunction()

function(city_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
    set_property(GLOBAL APPEND PROPERTY CITY_BENCHMARKS ${name})
endfunction()
