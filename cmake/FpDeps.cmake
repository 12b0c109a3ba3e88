# Third-party libraries, all from Debian packages (scripts/install_deps.sh installs them).
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
# The host without its windows needs only the main loop and the object system of GLib.
pkg_check_modules(GLIB2 REQUIRED IMPORTED_TARGET glib-2.0 gobject-2.0)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(XERCES REQUIRED IMPORTED_TARGET xerces-c)
pkg_check_modules(GSOAPXX REQUIRED IMPORTED_TARGET gsoap++)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
find_package(JPEG REQUIRED)

# MuPDF ships as static archives with its third-party code split off.
set(FP_MUPDF_ARCHIVE /usr/lib/libmupdf.a)
# Its built-in fonts (about 40 MB that every program linking it would carry, some ninety programs
# in a build folder) go into one shared object with the table that looks them up: the programs
# keep the rest of MuPDF linked statically (the host's --wrap needs that) and share one copy.
execute_process(COMMAND ar t ${FP_MUPDF_ARCHIVE} OUTPUT_VARIABLE _fp_mupdf_members
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "\n" ";" _fp_mupdf_members "${_fp_mupdf_members}")
list(FILTER _fp_mupdf_members INCLUDE REGEX "^noto\\.o$|\\.(otf|ttf|ttc|cff)\\.o$")
set(_fp_fonts_dir ${CMAKE_BINARY_DIR}/mupdf_fonts)
set(_fp_font_objects ${_fp_mupdf_members})
list(TRANSFORM _fp_font_objects PREPEND ${_fp_fonts_dir}/)
file(MAKE_DIRECTORY ${_fp_fonts_dir})
add_custom_command(OUTPUT ${_fp_font_objects}
    COMMAND ar x ${FP_MUPDF_ARCHIVE} ${_fp_mupdf_members}
    WORKING_DIRECTORY ${_fp_fonts_dir} DEPENDS ${FP_MUPDF_ARCHIVE} VERBATIM
    COMMENT "Taking MuPDF's built-in fonts out of its archive")
set_source_files_properties(${_fp_font_objects} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
add_library(fp_mupdf_fonts SHARED ${CMAKE_CURRENT_LIST_DIR}/mupdf_fonts_shim.cpp ${_fp_font_objects})
set_target_properties(fp_mupdf_fonts PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
add_library(fp_mupdf INTERFACE)
# The fonts' object comes first, so the archive's members of it are never pulled in, and is
# needed although nothing before it calls it (the GNU linker's --as-needed would drop it).
target_link_libraries(fp_mupdf INTERFACE -Wl,--push-state,--no-as-needed fp_mupdf_fonts
    -Wl,--pop-state ${FP_MUPDF_ARCHIVE} /usr/lib/libmupdf-third.a
    mujs gumbo jbig2dec PkgConfig::OPENJP2 JPEG::JPEG PkgConfig::FREETYPE PkgConfig::ZLIB
    harfbuzz m Threads::Threads)

# wxWidgets 3.2 on GTK 3, found through its own config script.
set(wxWidgets_CONFIG_OPTIONS --toolkit=gtk3)
find_package(wxWidgets QUIET COMPONENTS core base adv html xml richtext aui propgrid)
if(wxWidgets_FOUND)
    add_library(fp_wx INTERFACE)
    target_include_directories(fp_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(fp_wx INTERFACE ${wxWidgets_DEFINITIONS})
    target_compile_options(fp_wx INTERFACE ${wxWidgets_CXX_FLAGS})
    target_link_libraries(fp_wx INTERFACE ${wxWidgets_LIBRARIES})
endif()
