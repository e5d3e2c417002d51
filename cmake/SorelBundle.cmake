# The install bundle that the installer copies: the program, the remote control's network host, the project's own
# server, the project's libraries in lib/ (found through $ORIGIN; the browser's engine, libsorel_web.so, and the
# runner's sound, libsorel_sound.so, are loaded on first use from there), the desktop icon and the built-in photos
# in data/assets/photos (where the program looks for "asset:" paths); QML and the other assets are compiled into
# the libraries, and Qt comes from the system's packages. `ninja bundle` stages it in build/bundle.
set_target_properties(LaSorel sorel_reseau la-sorel-server PROPERTIES INSTALL_RPATH "$ORIGIN/lib")
set_target_properties(sorel_app sorel_web sorel_sound sorel_ui sorel_core sorel_pdf sorel_error sorel_version PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS LaSorel sorel_reseau la-sorel-server RUNTIME DESTINATION . COMPONENT bundle)
install(TARGETS sorel_app sorel_web sorel_sound sorel_ui sorel_core sorel_pdf sorel_error sorel_version LIBRARY DESTINATION lib COMPONENT bundle)
install(FILES assets/branding/la-sorel.svg DESTINATION share COMPONENT bundle)
install(FILES ${SOREL_PHOTOS} assets/photos/CREDITS.md DESTINATION data/assets/photos COMPONENT bundle)

set(SOREL_BUNDLE_DIR ${CMAKE_BINARY_DIR}/bundle)
# Staged again only when one of its files changed.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bundle.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${SOREL_BUNDLE_DIR}
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${SOREL_BUNDLE_DIR} --component bundle
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/bundle.stamp
  DEPENDS LaSorel sorel_reseau la-sorel-server sorel_app sorel_web sorel_sound sorel_ui sorel_core sorel_pdf sorel_error sorel_version ${CMAKE_SOURCE_DIR}/assets/branding/la-sorel.svg ${SOREL_PHOTOS}
  COMMENT "Staging the install bundle in ${SOREL_BUNDLE_DIR}"
  VERBATIM)
add_custom_target(bundle DEPENDS ${CMAKE_BINARY_DIR}/bundle.stamp)
