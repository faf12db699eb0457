# Build settings shared by every target of the project.
add_library(torvel_common INTERFACE)

if(MSVC)
    target_compile_options(torvel_common INTERFACE /W4 /utf-8 /permissive-)
    if(TORVEL_WERROR)
        target_compile_options(torvel_common INTERFACE /WX)
    endif()
else()
    target_compile_options(torvel_common INTERFACE -Wall -Wextra -Wpedantic)
    # g++ 12 at -O3 reports overlapping copies inside libstdc++'s own
    # `"text" + std::string` (GCC bug 105651, mended in 13) and "may be used
    # uninitialized" of std::string members of aggregates built in a braced
    # table: false reports from its inliner that stop the Release build of the
    # tests, so these two checks are off for g++ 12's Release builds.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(torvel_common INTERFACE
            $<$<CONFIG:Release>:-Wno-restrict -Wno-maybe-uninitialized>)
    endif()
    if(TORVEL_WERROR)
        target_compile_options(torvel_common INTERFACE -Werror)
    endif()
endif()

# <windows.h> without its min and max macros, which would hide std::min and
# std::max, in every file that includes it.
if(WIN32)
    target_compile_definitions(torvel_common INTERFACE NOMINMAX)
endif()

if(TORVEL_SANITIZE AND NOT MSVC)
    target_compile_options(torvel_common INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(torvel_common INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz build: every object instrumented for libFuzzer's coverage and
# checked by both sanitizers; the fuzz targets link libFuzzer itself.
if(TORVEL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TORVEL_FUZZ needs clang (libFuzzer): configure with the fuzz preset")
    endif()
    target_compile_options(torvel_common INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(torvel_common INTERFACE -fsanitize=address,undefined)
endif()

# Headers are included by their path from the project's root
# ("survey/SurveyState.h", "platform/RecordStore.h"), so that each include line
# names its layer: the root is the only include folder.
target_include_directories(torvel_common INTERFACE ${PROJECT_SOURCE_DIR})
