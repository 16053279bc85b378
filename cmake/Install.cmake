# What `cmake --install` puts where: the two programs, the udev rule that lets the user at
# the desk open the device, and the window's desktop entry and icon. Included after every
# target exists, so the window is installed only when it was built.

# udev reads /usr/lib/udev/rules.d and /etc/udev/rules.d; with a prefix other than /usr,
# point this at /etc/udev/rules.d for the rule to take effect.
set(NIMBO_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Folder for the udev rule, relative to the install prefix or absolute")

if(TARGET nimbo-cli)
  install(TARGETS nimbo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/70-nimbo.rules DESTINATION ${NIMBO_UDEV_RULES_DIR})
# The default prefix /usr/local puts the rule where udev never looks; say so at install
# time, when the prefix is final.
install(CODE "set(NIMBO_UDEV_RULES_DIR \"${NIMBO_UDEV_RULES_DIR}\")")
install(CODE [[
  set(rules "${NIMBO_UDEV_RULES_DIR}")
  if(NOT IS_ABSOLUTE "${rules}")
    set(rules "${CMAKE_INSTALL_PREFIX}/${rules}")
  endif()
  if(NOT rules MATCHES "^(/usr)?/lib/udev/rules\\.d/?$" AND NOT rules MATCHES "^/etc/udev/rules\\.d/?$")
    message(STATUS "Note: udev does not read ${rules}. For access without root, copy "
                   "70-nimbo.rules to /etc/udev/rules.d, or install with --prefix /usr.")
  endif()
]])

if(TARGET nimbo-configurator)
  install(TARGETS nimbo-configurator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/nimbo-configurator.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  if(EXISTS ${PROJECT_SOURCE_DIR}/src/app/resources/nimbo-configurator.png)
    install(FILES ${PROJECT_SOURCE_DIR}/src/app/resources/nimbo-configurator.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
  endif()
endif()
