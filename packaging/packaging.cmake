# Installing the application and packing it with CPack:
#   Linux:   cmake --build build/dev --target package      -> vanto-ai_<version>_<arch>.deb
#   Windows: cmake --build build/windows --target package  -> vanto-ai-<version>-setup.exe (NSIS)
#
# Name, version, identifier, publisher and the icon list come from
# config/app.json, the same settings the application context is made from
# (the version as the top-level CMakeLists.txt read it: VANTO_VERSION).
# Only the install component "app" goes into a package.
if(NOT TARGET vanto-ai)
  return()
endif()

set(_settings "${PROJECT_SOURCE_DIR}/config/app.json")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_settings}")
file(READ "${_settings}" _json)
string(JSON VANTO_PRODUCT_NAME GET "${_json}" product_name)
string(JSON VANTO_IDENTIFIER GET "${_json}" identifier)
string(JSON VANTO_COMPANY GET "${_json}" identity company)
string(JSON VANTO_DESCRIPTION GET "${_json}" identity description)
string(JSON _active GET "${_json}" packaging active)
if(NOT _active)
  return()
endif()

set(VANTO_EXECUTABLE "$<TARGET_FILE_NAME:vanto-ai>")
set(_here "${CMAKE_CURRENT_LIST_DIR}")
set(_out "${CMAKE_BINARY_DIR}/packaging")

set(CPACK_PACKAGE_NAME "vanto-ai")
set(CPACK_PACKAGE_VERSION "${VANTO_VERSION}")
set(CPACK_PACKAGE_VENDOR "${VANTO_COMPANY}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VANTO_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${VANTO_PRODUCT_NAME}")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};app;/")

if(WIN32)
  install(TARGETS vanto-ai RUNTIME DESTINATION . COMPONENT app)

  set(CPACK_GENERATOR NSIS)
  set(CPACK_PACKAGE_FILE_NAME "vanto-ai-${VANTO_VERSION}-setup")
  # Our own installer script (per user, Start menu, uninstall entry, the
  # WebView2 runtime check) replaces CPack's stock template.
  set(CPACK_MODULE_PATH "${_here}/windows")
  set(CPACK_VANTO_PRODUCT_NAME "${VANTO_PRODUCT_NAME}")
  set(CPACK_VANTO_IDENTIFIER "${VANTO_IDENTIFIER}")
  set(CPACK_VANTO_EXECUTABLE "vanto-ai.exe")
  set(CPACK_VANTO_ICON "${PROJECT_SOURCE_DIR}/icons/icon.ico")
else()
  include(GNUInstallDirs)
  install(TARGETS vanto-ai RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)

  configure_file("${_here}/linux/app.desktop.in" "${_out}/${VANTO_IDENTIFIER}.desktop" @ONLY)
  configure_file("${_here}/linux/app.metainfo.xml.in" "${_out}/${VANTO_IDENTIFIER}.metainfo.xml" @ONLY)
  install(FILES "${_out}/${VANTO_IDENTIFIER}.desktop"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT app)
  install(FILES "${_out}/${VANTO_IDENTIFIER}.metainfo.xml"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT app)

  # The PNGs of the packaging icon list go into the hicolor theme by their
  # size ("NxN.png", "NxN@2x.png"), named after the identifier; the vector
  # source serves every other size.
  string(JSON _count LENGTH "${_json}" packaging icons)
  math(EXPR _last "${_count} - 1")
  foreach(i RANGE ${_last})
    string(JSON _icon GET "${_json}" packaging icons ${i})
    if(_icon MATCHES "([0-9]+x[0-9]+)(@2x)?\\.png$")
      set(_dir "${CMAKE_MATCH_1}")
      if(CMAKE_MATCH_2)
        string(APPEND _dir "@2")
      endif()
      install(FILES "${PROJECT_SOURCE_DIR}/${_icon}"
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_dir}/apps
              RENAME "${VANTO_IDENTIFIER}.png" COMPONENT app)
    endif()
  endforeach()
  install(FILES "${PROJECT_SOURCE_DIR}/icons/emblem.svg"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME "${VANTO_IDENTIFIER}.svg" COMPONENT app)

  # What Debian asks of a package beyond the settings: a maintainer with an
  # address, the copyright file, the changelog and a long description.
  set(VANTO_MAINTAINER "${VANTO_COMPANY} <support@vanto.ai>")
  set(_doc "${CMAKE_INSTALL_DATADIR}/doc/vanto-ai")
  configure_file("${_here}/linux/debian/copyright.in" "${_out}/copyright" @ONLY)
  configure_file("${_here}/linux/debian/changelog.in" "${_out}/changelog" @ONLY)
  configure_file("${_here}/linux/debian/vanto-ai.1.in" "${_out}/vanto-ai.1" @ONLY)
  find_program(VANTO_GZIP gzip REQUIRED)
  foreach(_file changelog vanto-ai.1)
    add_custom_command(OUTPUT "${_out}/${_file}.gz"
      COMMAND "${VANTO_GZIP}" -9nf -k "${_out}/${_file}"
      DEPENDS "${_out}/${_file}" VERBATIM)
  endforeach()
  add_custom_target(package_docs ALL DEPENDS "${_out}/changelog.gz" "${_out}/vanto-ai.1.gz")
  install(FILES "${_out}/copyright" "${_out}/changelog.gz" DESTINATION ${_doc} COMPONENT app)
  install(FILES "${_out}/vanto-ai.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT app)
  file(READ "${_here}/linux/debian/description.txt" _long)
  string(STRIP "${_long}" _long)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTO_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${_long}")  # the summary is the first line
  set(CPACK_DEBIAN_PACKAGE_SECTION web)
  # The libraries the executable links (GTK, WebKitGTK, ...) with their
  # versions, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A dictionary, so that spelling is checked out of the box; the client
  # runs without one (it then checks nothing).
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary")
endif()

include(CPack)
