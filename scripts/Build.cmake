# Compiler settings, and the function that makes a library of a folder.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTOUIC ON)
set(CMAKE_AUTORCC ON)
set(CMAKE_AUTOMOC_PATH_PREFIX OFF)
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")

# No fused multiply-add: the number parsers give the same bits on every processor.
add_compile_options(-Wall -Wextra -ffp-contract=off)
if(BUILD_TESTING)
    add_compile_options(-Werror)
endif()
if(SANITIZERS)
    add_compile_options(-fsanitize=${SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${SANITIZERS})
endif()

find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()
find_program(MOLD mold)
if(MOLD AND CMAKE_BUILD_TYPE STREQUAL Debug)
    add_link_options(-fuse-ld=mold)
endif()

# The sources of the current folder and of the folders inside it.
function(folder_sources result)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp *.h *.ui *.qrc)
    set(${result} ${sources} PARENT_SCOPE)
    # Otherwise moc and uic overlook a file that is new in an existing build.
    file(GLOB stamps "${CMAKE_CURRENT_BINARY_DIR}/*_autogen/timestamp")
    if(stamps)
        file(REMOVE ${stamps})
    endif()
endfunction()

# add_folder(<target> [SHARED] [AS <prefix>] USES <libraries>...)
#
# Its headers are included as "<prefix>/Name.h"; the prefix is the target's name unless AS gives
# another. They are reached through a link that only the target's users have on their include
# path, so including a folder that is not among USES does not compile.
function(add_folder target)
    cmake_parse_arguments(PARSE_ARGV 1 arg SHARED AS USES)
    if(NOT arg_AS)
        set(arg_AS ${target})
    endif()
    folder_sources(sources)
    if(arg_SHARED)
        add_library(${target} SHARED ${sources})
        set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET default)
    else()
        add_library(${target} STATIC ${sources})
    endif()

    set(headers "${PROJECT_BINARY_DIR}/include/${target}")
    cmake_path(GET arg_AS PARENT_PATH parent)
    file(MAKE_DIRECTORY "${headers}/${parent}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${headers}/${arg_AS}" SYMBOLIC)
    target_include_directories(${target} PUBLIC "${headers}")
    target_link_libraries(${target} PUBLIC ${arg_USES})
endfunction()
