# Installs the program and its desktop entry. The entry names the icon
# "quorvel", which the resources' install rules put into the icon theme.
include(GNUInstallDirs)

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/quorvel.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
