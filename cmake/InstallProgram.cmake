# Installs the program and its desktop entry. The entry names the icon
# "quorvel", which the resources' install rules put into the icon theme.
include(GNUInstallDirs)

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/quorvel.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The templates of the file manager's actions, from which the program makes
# the actions it installs for the user (platform/FileManagerIntegration.h),
# and in "earlier" those of the actions an earlier version installed, which
# the program still recognises as its own to remove them; copied beside the
# built program, where it finds them as it finds them installed.
foreach(subfolder "" "/earlier")
  file(GLOB filemanager_templates LIST_DIRECTORIES false CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/filemanager${subfolder}/*)
  foreach(template ${filemanager_templates})
    get_filename_component(template_name ${template} NAME)
    configure_file(${template} ${CMAKE_BINARY_DIR}/filemanager${subfolder}/${template_name} COPYONLY)
  endforeach()
  install(FILES ${filemanager_templates} DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel/filemanager${subfolder})
endforeach()

# The user's guide, in the resource folder of the build tree and of the
# installed tree (gui/ResourcePaths.h), where Help > User's Guide finds it.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/resources/help/UsersGuide.html
  ${CMAKE_BINARY_DIR}/resources/help/UsersGuide.html COPYONLY)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/help/UsersGuide.html
  DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel/resources/help)
