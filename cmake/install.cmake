include(CMakePackageConfigHelpers)

install(TARGETS prjTalvenDLL EXPORT prjTalvenDLLTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY include/prjTalvenDLL DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT prjTalvenDLLTargets NAMESPACE prjTalvenDLL::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/prjTalvenDLL)

configure_package_config_file(cmake/prjTalvenDLLConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/prjTalvenDLLConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/prjTalvenDLL)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/prjTalvenDLLConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/prjTalvenDLLConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/prjTalvenDLLConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/prjTalvenDLL)
