# The portable layers (show/, app/, ui/, gfx/, res/) reach the machine only
# through platform/'s headers: no header of SDL, libopenmpt, libpng,
# FreeType or the FFmpeg libraries, none of the operating system's own, and
# none of the library features our oldest supported compilers lack.  And
# every folder includes the project's headers only downwards (the table
# below): app/ and ui/ -> gfx/ -> res/ -> platform/, the show's description
# (show/) nothing but the VGA's mode sizes; inside platform/ the emulated
# machine and the file helpers nothing above them, the sound kit the machine,
# the hosts' services and the frame sinks what lies below them, the hosts
# everything.  The layers reach platform/ through the machine, the file
# helpers, the sound kit's header, and (the show's program) the two headers
# it meets the hosts by.
#   cmake -DROOT=<source folder> -P check_layers.cmake
# Prints one line per finding and "layering: N problems"; fails when N > 0.
if(NOT ROOT)
    message(FATAL_ERROR "usage: cmake -DROOT=<folder> -P check_layers.cmake")
endif()

set(_layers show app ui gfx res)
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

# Where a file may include the project's headers from: its folder (or the
# file itself), then the beginnings of the header paths it may name.  The
# first row that holds the file counts: the show's program (app/main.cpp)
# alone meets the hosts.
set(_below_app "ui/ gfx/ res/ show/ platform/machine/ platform/files/ platform/sound/sound_kit.h")
set(_reach
    "platform/machine|platform/machine/"
    "platform/files|platform/files/"
    "platform/sound|platform/sound/ platform/machine/"
    "platform/services|platform/services/ platform/machine/ platform/files/"
    "platform/sinks|platform/sinks/ platform/services/ platform/sound/sound_kit.h platform/machine/ platform/files/"
    "platform/hosts|platform/"
    "show|show/ platform/machine/vga_modes.h"
    "res|res/ platform/machine/ platform/files/"
    "gfx|gfx/ res/ platform/machine/ platform/files/"
    "ui|${_below_app}"
    "app/main.cpp|app/ ${_below_app} platform/services/ platform/hosts/host.h"
    "app|app/ ${_below_app} platform/services/authoring.h platform/services/command_line.h")
set(_project_re "^[ \t]*#[ \t]*include[ \t]*\"((platform|show|app|ui|gfx|res|tools|content)/[^\"]*)\"")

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

# The project's headers, by where the including file lies.
set(_files)
foreach(layer platform ${_layers})
    file(GLOB_RECURSE _more ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.hpp ${ROOT}/${layer}/*.cpp)
    list(APPEND _files ${_more})
endforeach()
list(SORT _files)
foreach(f ${_files})
    file(RELATIVE_PATH _rel ${ROOT} ${f})
    set(_allowed)
    set(_folder)
    foreach(_row IN LISTS _reach)
        string(REPLACE "|" ";" _parts "${_row}")
        list(GET _parts 0 _where)
        if(_rel MATCHES "^${_where}(/|$)")
            list(GET _parts 1 _allowed)
            set(_folder ${_where})
            break()
        endif()
    endforeach()
    if(NOT _folder)
        continue()
    endif()
    string(REPLACE " " ";" _allowed "${_allowed}")
    file(STRINGS ${f} _lines)
    set(_n 0)
    foreach(line IN LISTS _lines)
        math(EXPR _n "${_n} + 1")
        string(REGEX REPLACE "//.*$" "" code "${line}")
        if(NOT code MATCHES "${_project_re}")
            continue()
        endif()
        set(_header ${CMAKE_MATCH_1})
        set(_ok FALSE)
        foreach(_start IN LISTS _allowed)
            string(FIND "${_header}" "${_start}" _at)
            if(_at EQUAL 0)
                set(_ok TRUE)
            endif()
        endforeach()
        if(NOT _ok)
            message("${_rel}:${_n}: ${_folder}/ reaches above itself (${_header}): ${line}")
            math(EXPR _problems "${_problems} + 1")
        endif()
    endforeach()
endforeach()

message("layering: ${_problems} problems")
if(_problems GREATER 0)
    message(FATAL_ERROR "the portable layers reach past platform/")
endif()
