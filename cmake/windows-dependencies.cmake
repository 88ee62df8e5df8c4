# The libraries of the Windows build: static archives from the cross-built prefix that
# scripts/build-windows makes (QOREL_WINDOWS_PREFIX, found through the toolchain file).
# Sets QOREL_DEPENDENCIES, the link list of qorel_core.

# One static executable: only Windows' own DLLs are imported.
add_link_options(-static)

# The headers of static builds must not declare their functions dllimport.
add_compile_definitions(CURL_STATICLIB PCRE2_STATIC LIBXML_STATIC)

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(pugixml REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(nlohmann_json REQUIRED)

# pkg-config's static view of a library: its private libraries have to be linked too, which
# IMPORTED_TARGET (the shared view) leaves out.
function(qorel_static_package name module)
  pkg_check_modules(${name} REQUIRED ${module})
  add_library(qorel::${name} INTERFACE IMPORTED)
  set_target_properties(qorel::${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${${name}_STATIC_INCLUDE_DIRS}"
    INTERFACE_COMPILE_OPTIONS "${${name}_STATIC_CFLAGS_OTHER}"
    INTERFACE_LINK_LIBRARIES "${${name}_STATIC_LDFLAGS}")
endfunction()
qorel_static_package(curl libcurl)
qorel_static_package(libxml2 libxml-2.0)
qorel_static_package(pcre2 libpcre2-8)
qorel_static_package(libzip libzip)
qorel_static_package(opencc opencc)  # with marisa, which the dictionary check reads too
qorel_static_package(simdjson simdjson)
qorel_static_package(libwebp libwebp)
qorel_static_package(libjpeg libjpeg)
qorel_static_package(libpng libpng16)
qorel_static_package(harfbuzz_subset harfbuzz-subset)
# HarfBuzz's static subsetter carries its own copies of a few units of the core library
# (hb-static, hb-number, the CFF tables), which the core's one-unit archive defines too; both
# are compiled from the same source, so the linker may take the first of each.
set_property(TARGET qorel::harfbuzz_subset APPEND PROPERTY
  INTERFACE_LINK_OPTIONS "-Wl,--allow-multiple-definition")

# OpenCC's dictionaries beside the built programs, where the zip puts them beside qorel.exe:
# the tests under Wine find them as the program does.
file(COPY "${QOREL_WINDOWS_PREFIX}/share/opencc" DESTINATION "${CMAKE_BINARY_DIR}")
# The SC face of Noto Sans CJK in `assets` beside the programs, where the zip carries it.
file(COPY "${QOREL_WINDOWS_PREFIX}/share/fonts/NotoSansCJKsc-Regular.otf"
     DESTINATION "${CMAKE_BINARY_DIR}/assets")

# SHA-256 and Base64 come from CNG and Crypt32 (src/platform/digest_win32.cpp); curl's
# Schannel needs secur32, its resolver iphlpapi.
set(QOREL_DEPENDENCIES
  qorel::curl qorel::libxml2 qorel::pcre2 qorel::libzip pugixml::pugixml yaml-cpp
  nlohmann_json::nlohmann_json qorel::opencc qorel::simdjson qorel::libwebp qorel::libjpeg
  qorel::libpng qorel::harfbuzz_subset ZLIB::ZLIB
  ws2_32 crypt32 bcrypt secur32 iphlpapi advapi32 userenv)
