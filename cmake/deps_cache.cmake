# QX_DEPS_CACHE: where scripts/setup.sh keeps the third-party libraries it
# builds (outside the source tree). The environment variable of the same
# name overrides the default.
if(NOT DEFINED QX_DEPS_CACHE)
  if(DEFINED ENV{QX_DEPS_CACHE})
    set(QX_DEPS_CACHE $ENV{QX_DEPS_CACHE})
  else()
    set(QX_DEPS_CACHE /var/cache/qx-deps)
  endif()
endif()
