# The portable layers (app/, ui/, gfx/, res/) reach the machine only through
# platform/'s headers: no header of SDL, libopenmpt, libpng, FreeType or the
# FFmpeg libraries, none of the operating system's own, and none of the
# library features our oldest supported compilers lack.
#   cmake -DROOT=<source folder> -P check_layers.cmake
# Prints one line per finding and "layering: N problems"; fails when N > 0.
if(NOT ROOT)
    message(FATAL_ERROR "usage: cmake -DROOT=<folder> -P check_layers.cmake")
endif()

set(_layers app ui gfx res)
# Headers by the start of their name inside <> or "".
set(_headers
    "SDL" "libopenmpt/" "png\\.h" "pngconf\\.h" "ft2build\\.h" "freetype/"
    "libavcodec/" "libavformat/" "libavutil/" "libswscale/" "libswresample/"
    "unistd\\.h" "sys/" "pthread\\.h" "windows\\.h" "winsock" "fcntl\\.h" "dirent\\.h"
    "dlfcn\\.h" "termios\\.h" "poll\\.h" "sched\\.h" "semaphore\\.h" "spawn\\.h"
    "linux/" "netinet/" "arpa/" "mach/" "io\\.h" "direct\\.h" "X11/"
    "format>" "source_location>" "ranges>")
list(JOIN _headers "|" _header_alt)
set(_include_re "^[ \t]*#[ \t]*include[ \t]*[<\"](${_header_alt})")
set(_feature_re "std::ranges::|std::views::|std::bit_cast|std::jthread|std::format")

set(_problems 0)
foreach(layer ${_layers})
    file(GLOB_RECURSE _files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.hpp ${ROOT}/${layer}/*.cpp)
    list(SORT _files)
    foreach(f ${_files})
        file(STRINGS ${f} _lines)
        set(_n 0)
        foreach(line IN LISTS _lines)
            math(EXPR _n "${_n} + 1")
            string(REGEX REPLACE "//.*$" "" code "${line}")
            file(RELATIVE_PATH _rel ${ROOT} ${f})
            if(code MATCHES "${_include_re}")
                message("${_rel}:${_n}: header outside the portable layers: ${line}")
                math(EXPR _problems "${_problems} + 1")
            elseif(code MATCHES "${_feature_re}")
                message("${_rel}:${_n}: library feature not used here (${CMAKE_MATCH_0}): ${line}")
                math(EXPR _problems "${_problems} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

message("layering: ${_problems} problems")
if(_problems GREATER 0)
    message(FATAL_ERROR "the portable layers reach past platform/")
endif()
