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

# A pkg-config file beside the CMake package, for hosts built without CMake:
#   cc host.c $(pkg-config --cflags --libs prjTalvenDLL)
# Paths relative to the file's own folder, so that an install to another prefix (cmake --install
# --prefix) finds its headers and library too.
file(RELATIVE_PATH TALVEN_PC_PREFIX_FROM_FILE "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" TALVEN_PC_PREFIX_FROM_FILE "${TALVEN_PC_PREFIX_FROM_FILE}")
foreach(kind LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
        set(TALVEN_PC_${kind} "${CMAKE_INSTALL_${kind}}")
    else()
        set(TALVEN_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
    endif()
endforeach()
configure_file(cmake/prjTalvenDLL.pc.in ${CMAKE_CURRENT_BINARY_DIR}/prjTalvenDLL.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/prjTalvenDLL.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TARGET talven-demo)
    install(TARGETS talven-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
