# The competition server's Debian package, quenby-portal, beside the game's
# in the same CPack run: the program, its manual page, a systemd unit with
# a state directory, the settings file, and the maintainer scripts that
# create its own system user and run the unit as Debian's helpers do.
set(portal_dir "${CMAKE_CURRENT_SOURCE_DIR}/portal")
set(portal_doc "share/doc/quenby-portal")
install(TARGETS quenby_portal RUNTIME DESTINATION bin COMPONENT portal)
set(portal_man "${CMAKE_CURRENT_BINARY_DIR}/quenby_portal.1")
add_custom_command(
  OUTPUT "${portal_man}.gz"
  COMMAND "${CMAKE_COMMAND}" -E copy "${portal_dir}/quenby_portal.1" "${portal_man}"
  COMMAND gzip -9nf "${portal_man}"
  DEPENDS "${portal_dir}/quenby_portal.1"
  COMMENT "Writing the portal's manual page"
  VERBATIM)
add_custom_target(quenby_portal_manual_page ALL DEPENDS "${portal_man}.gz")
install(FILES "${portal_man}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT portal)
install(FILES "${portal_dir}/quenby-portal.service" DESTINATION /lib/systemd/system
        COMPONENT portal)
install(FILES "${portal_dir}/portal.conf" DESTINATION /etc/quenby-portal COMPONENT portal)
install(FILES "${changelog_file}.gz" copyright DESTINATION "${portal_doc}" COMPONENT portal)
