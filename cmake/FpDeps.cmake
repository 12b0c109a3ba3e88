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
add_library(fp_mupdf INTERFACE)
target_link_libraries(fp_mupdf INTERFACE /usr/lib/libmupdf.a /usr/lib/libmupdf-third.a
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
