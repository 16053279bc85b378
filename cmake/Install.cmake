# What `cmake --install` puts where: the programs and their manual pages, the udev rule
# that lets the user at the desk open the device, and the window's desktop entry and icon.
# Included after every target exists, so the window is installed only when it was built.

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
  # The desktop entry, its AppStream metainfo and the icon are named by the application id
  # (NIMBO_APP_ID, set in the top CMakeLists.txt), which the window also gives the desktop.
  install(FILES ${PROJECT_SOURCE_DIR}/data/${NIMBO_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/${NIMBO_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  if(EXISTS ${PROJECT_SOURCE_DIR}/src/app/resources/nimbo-configurator.png)
    install(FILES ${PROJECT_SOURCE_DIR}/src/app/resources/nimbo-configurator.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
            RENAME ${NIMBO_APP_ID}.png)
  endif()
endif()

# bash completion of nimbo-cli, where bash-completion loads it on first use.
if(TARGET nimbo-cli AND NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/data/completion/nimbo-cli
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()

# A manual page beside each program, with the project's version in its title line.
if(NOT WIN32)
  foreach(program nimbo-cli nimbo-configurator nimbo-emulator)
    if(TARGET ${program})
      configure_file(${PROJECT_SOURCE_DIR}/data/man/${program}.1.in ${PROJECT_BINARY_DIR}/man/${program}.1 @ONLY)
      install(FILES ${PROJECT_BINARY_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endforeach()
endif()
