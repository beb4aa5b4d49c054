# Every third-party library the build uses, as one imported target each.
# scripts/install-deps.sh installs the Debian packages behind them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(Protobuf REQUIRED)
find_package(glm REQUIRED)
find_package(box2d REQUIRED)

find_package(nlohmann_json REQUIRED)
find_package(pugixml REQUIRED)
find_package(spdlog REQUIRED)
find_package(SDL2 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# libzip's own CMake config names tools Debian ships separately; pkg-config is enough.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_library(dep_zip INTERFACE)
target_link_libraries(dep_zip INTERFACE PkgConfig::LIBZIP)
add_library(dep::zip ALIAS dep_zip)

add_library(dep_luajit INTERFACE)
target_link_libraries(dep_luajit INTERFACE PkgConfig::LUAJIT)
add_library(dep::luajit ALIAS dep_luajit)

# Debian's static Lua 5.1 modules link against LuaJIT's C API.
set(_lualibdir /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
add_library(dep_luamods INTERFACE)
target_link_libraries(dep_luamods INTERFACE
    ${_lualibdir}/liblua5.1-cjson.a ${_lualibdir}/liblua5.1-lpeg.a
    ${_lualibdir}/liblua5.1-socket.a ${_lualibdir}/liblua5.1-mime.a dep::luajit)
add_library(dep::luamods ALIAS dep_luamods)

add_library(dep_stb INTERFACE)
target_link_libraries(dep_stb INTERFACE PkgConfig::STB)
target_include_directories(dep_stb INTERFACE /usr/include/stb)
add_library(dep::stb ALIAS dep_stb)

add_library(dep_asio INTERFACE)
# Left to itself, asio picks aligned_alloc or operator new by whether the standard
# library's configuration was included before it, so two sources with their
# includes in another order would pair one's allocation with the other's release.
target_compile_definitions(dep_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED
    ASIO_HAS_STD_ALIGNED_ALLOC=1)
target_link_libraries(dep_asio INTERFACE Threads::Threads)
add_library(dep::asio ALIAS dep_asio)

# FFmpeg's libraries decode the videos.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale
    libswresample)
add_library(dep_ffmpeg INTERFACE)
target_link_libraries(dep_ffmpeg INTERFACE PkgConfig::FFMPEG Threads::Threads)
add_library(dep::ffmpeg ALIAS dep_ffmpeg)

add_library(dep_httplib INTERFACE)
target_link_libraries(dep_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads)
add_library(dep::httplib ALIAS dep_httplib)

# HarfBuzz shapes, FreeType rasterises and FriBidi orders the UI's text.
pkg_check_modules(TEXTSHAPE REQUIRED IMPORTED_TARGET harfbuzz freetype2 fribidi)
add_library(dep_text INTERFACE)
target_link_libraries(dep_text INTERFACE PkgConfig::TEXTSHAPE)
add_library(dep::text ALIAS dep_text)
# JNI headers for the Android shell; the tests also start a JVM. The JDK is
# the one the javac on the path belongs to.
find_package(Java 17 REQUIRED COMPONENTS Development)
if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
    get_filename_component(_javac ${Java_JAVAC_EXECUTABLE} REALPATH)
    get_filename_component(JAVA_HOME ${_javac}/../.. ABSOLUTE)
endif()
find_package(JNI REQUIRED COMPONENTS JVM)
