# What `cmake --install` lays out, for programs outside the tree:
#   include/   the application interface (qxgss/application.h,
#              qxgss/framework.hpp) and the services headers under it
#   lib/       libqxgss and the mechanism libraries the framework loads
#              (on Windows the DLLs go to bin/, beside the programs)
#   bin/       the tools: qxgssconfig, qxgssdump, dirscout, qxserver, qxclient
#   share/qxgss/config/  the schema, the library file and the sample user file
#   lib/cmake/qxgss/  the package file: find_package(qxgss) gives qxgss::qxgss
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QX_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qxgss)
# Installed programs find libqxgss in ../lib.
set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

if(TARGET qxgss)
  install(TARGETS qxgss EXPORT qxgssTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES framework/include/qxgss/application.h framework/include/qxgss/framework.hpp
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qxgss)
  install(FILES gssp2qxnego/include/qxgss_services.h gssp2qxnego/include/gssp2qxnego.h
                gssp2qxnego/include/qxgss_message_table.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT qxgssTargets NAMESPACE qxgss:: DESTINATION ${QX_PACKAGE_DIR})
  configure_package_config_file(cmake/qxgssConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/qxgssConfig.cmake
    INSTALL_DESTINATION ${QX_PACKAGE_DIR}
    PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_BINDIR)
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qxgssConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qxgssConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/qxgssConfigVersion.cmake
    DESTINATION ${QX_PACKAGE_DIR})
endif()

# The mechanism libraries: loaded by the framework at start-up, not linked.
foreach(mechanism gssp2qxnego gssp2qxtest gssp2qxgssapi)
  if(TARGET ${mechanism})
    install(TARGETS ${mechanism}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

foreach(tool qxgssconfig qxgssdump dirscout qxserver qxclient)
  if(TARGET ${tool})
    set_target_properties(${tool} PROPERTIES INSTALL_RPATH "${CMAKE_INSTALL_RPATH}")
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The shipped configuration, to compile with qxgssconfig.
install(FILES config/QxgssConfigFile.xsd config/QxgssLibConfigFile.xml config/QxgssUserConfigFile.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/qxgss/config)
