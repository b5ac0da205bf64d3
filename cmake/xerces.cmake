# QX::XercesC: the static Xerces-C that scripts/setup.sh builds from Debian's
# source package into the cache (scripts/build-xerces.sh), for every build:
# without the network accessor, with the messages compiled in and a
# transcoder of the platform (iconv natively, Windows' own on Windows), so
# the program loads no library beyond the C and C++ run-times.
if(TARGET QX::XercesC)
  return()
endif()
if(NOT DEFINED QX_XERCES_ROOT)
  include(${CMAKE_CURRENT_LIST_DIR}/deps_cache.cmake)
  set(QX_XERCES_ROOT ${QX_DEPS_CACHE}/xerces-${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
endif()
if(NOT EXISTS ${QX_XERCES_ROOT}/lib/libxerces-c.a)
  message(FATAL_ERROR "Xerces-C not found in ${QX_XERCES_ROOT}; run scripts/setup.sh")
endif()
add_library(QX::XercesC STATIC IMPORTED GLOBAL)
set_target_properties(QX::XercesC PROPERTIES
  IMPORTED_LOCATION ${QX_XERCES_ROOT}/lib/libxerces-c.a
  INTERFACE_INCLUDE_DIRECTORIES ${QX_XERCES_ROOT}/include
  INTERFACE_COMPILE_DEFINITIONS XERCES_STATIC_LIBRARY)
if(WIN32)
  set_property(TARGET QX::XercesC PROPERTY INTERFACE_LINK_LIBRARIES advapi32)
else()
  find_package(Threads REQUIRED)
  set_property(TARGET QX::XercesC PROPERTY INTERFACE_LINK_LIBRARIES Threads::Threads)
endif()
