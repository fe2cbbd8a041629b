# Shared target settings for the project's own code.

function(vesklar_defaults target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        return()
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
        -Werror=unused-result)
    if(VESKLAR_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
endfunction()

# What a layer's sources may include: `vesklar_layer_sees(ui/kit base model ...)` names the
# source folders below src/ that the layer in ui/kit sees, its own among them. Each layer gets an
# include folder of its own in the build tree holding links to just those folders, so that an
# include of a layer above it, or from the platform into the program, does not build.
function(vesklar_layer_sees folder)
    string(REPLACE "/" "_" key ${folder})
    set_property(GLOBAL PROPERTY VESKLAR_SEES_${key} ${ARGN})
endfunction()

function(vesklar_layer_include_dir out)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" key ${folder})
    get_property(seen GLOBAL PROPERTY VESKLAR_SEES_${key})
    if(NOT seen)
        message(FATAL_ERROR "src/${folder}: no vesklar_layer_sees() for this layer")
    endif()
    set(root ${PROJECT_BINARY_DIR}/layer-include/${key})
    file(REMOVE_RECURSE ${root})
    foreach(f IN LISTS seen)
        get_filename_component(parent ${root}/${f} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${f} ${root}/${f} SYMBOLIC)
    endforeach()
    set(${out} ${root} PARENT_SCOPE)
endfunction()

# A layer library made of every .cpp in the calling folder (and the subfolders given).
# A folder without sources yet gives an interface target, so dependants still configure.
function(vesklar_layer name)
    cmake_parse_arguments(L "" "" "PUBLIC;PRIVATE;SUBDIRS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(sub IN LISTS L_SUBDIRS)
        file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
        list(APPEND sources ${more})
    endforeach()
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    vesklar_layer_include_dir(includes)
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${includes})
        target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
        vesklar_defaults(${name})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${includes})
        target_link_libraries(${name} INTERFACE ${L_PUBLIC})
    endif()
endfunction()

# One GoogleTest binary per layer, made of every .cpp in tests/<folder>; the binary and its
# label are named after the folder's last part (tests/ui/kit: test_kit, label kit). GUI: the
# binary draws, and starts through the one entry in tests/fixtures.
function(vesklar_test_suite folder)
    cmake_parse_arguments(T "GUI" "" "LIBS" ${ARGN})
    get_filename_component(layer ${folder} NAME)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    set(target test_${layer})
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    if(T_GUI)
        target_link_libraries(${target} PRIVATE vesklar_gui_test_main)
    elseif(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/main.cpp)
        target_link_libraries(${target} PRIVATE GTest::gtest_main)
    endif()
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(${target} PRIVATE
        VESKLAR_TEST_OUTPUT_DIR="${PROJECT_BINARY_DIR}/test-output"
        VESKLAR_BINARY_DIR="${PROJECT_BINARY_DIR}"
        VESKLAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    vesklar_defaults(${target})
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS ${layer} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
