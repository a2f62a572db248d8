# zlib, libpng and libopenmpt for the web build: compiled to WebAssembly by
# scripts/web.sh from Debian's own source packages, at pinned versions, and
# installed under QV_WEB_LIBS.  They get the names that the native build's
# find modules give, so the layers link the same way in both builds.
set(QV_WEB_LIBS "${PROJECT_SOURCE_DIR}/build-web/libs/prefix"
    CACHE PATH "Where scripts/web.sh installed zlib, libpng and libopenmpt for WebAssembly")
foreach(_lib libz.a libpng16.a libopenmpt.a)
    if(NOT EXISTS ${QV_WEB_LIBS}/lib/${_lib})
        message(FATAL_ERROR "${QV_WEB_LIBS}/lib/${_lib} is missing: scripts/web.sh --build makes it")
    endif()
endforeach()

function(qv_web_library target file)
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${QV_WEB_LIBS}/lib/${file}
                          INTERFACE_INCLUDE_DIRECTORIES ${QV_WEB_LIBS}/include)
    set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES ${ARGN})
endfunction()

qv_web_library(ZLIB::ZLIB libz.a)
qv_web_library(PNG::PNG libpng16.a ZLIB::ZLIB)
qv_web_library(PkgConfig::OPENMPT libopenmpt.a)
# libopenmpt's C functions catch its own C++ exceptions and return an error
# (a damaged module): the program must be linked with exception catching on,
# or such a throw would end it.
set_property(TARGET PkgConfig::OPENMPT PROPERTY INTERFACE_LINK_OPTIONS -fexceptions)
