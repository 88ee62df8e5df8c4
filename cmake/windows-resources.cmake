# qorel.exe's icon, application manifest and version resource. The version comes from the
# project's own (project() in CMakeLists.txt), so the file's properties and the program agree.
enable_language(RC)
set(QOREL_FILE_VERSION
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(QOREL_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(QOREL_FILE_DESCRIPTION "Qorel 网络小说下载器")
set(QOREL_ICON_PATH "${CMAKE_SOURCE_DIR}/src/platform/windows/qorel.ico")
set(QOREL_MANIFEST_PATH "${CMAKE_BINARY_DIR}/qorel.manifest")
configure_file(src/platform/windows/qorel.manifest.in "${QOREL_MANIFEST_PATH}" @ONLY)
configure_file(src/platform/windows/qorel.rc.in "${CMAKE_BINARY_DIR}/qorel.rc" @ONLY)
target_sources(qorel PRIVATE "${CMAKE_BINARY_DIR}/qorel.rc")
set_source_files_properties("${CMAKE_BINARY_DIR}/qorel.rc" PROPERTIES
  OBJECT_DEPENDS "${QOREL_ICON_PATH};${QOREL_MANIFEST_PATH}")
