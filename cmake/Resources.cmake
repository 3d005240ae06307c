# The program's resource folder: the pictures listed in resources/pictures.txt
# are copied into ${CMAKE_BINARY_DIR}/resources, where the program finds them
# beside its executable, and installed into <prefix>/share/quorvel/resources.
# The program's icon is also installed into the desktop's icon theme.

include(GNUInstallDirs)

set(QUORVEL_TANGO_DIR "/usr/share/icons/Tango" CACHE PATH
  "Folder of the Tango icon theme (Debian package tango-icon-theme)")
set(QUORVEL_RESOURCE_SOURCE_DIR ${CMAKE_SOURCE_DIR}/resources)
set(QUORVEL_RESOURCE_BUILD_DIR ${CMAKE_BINARY_DIR}/resources)
set(QUORVEL_RESOURCE_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/quorvel/resources)
set(QUORVEL_PICTURE_TABLE ${QUORVEL_RESOURCE_SOURCE_DIR}/pictures.txt)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUORVEL_PICTURE_TABLE})
file(STRINGS ${QUORVEL_PICTURE_TABLE} picture_lines)

set(resource_outputs)
set(missing_pictures)
foreach(line IN LISTS picture_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^[ \t]*([^ \t]+)[ \t]+([^ \t]+)[ \t]*$")
    message(FATAL_ERROR "resources/pictures.txt: cannot read the line \"${line}\"")
  endif()
  set(target_name ${CMAKE_MATCH_1})
  set(source_name ${CMAKE_MATCH_2})
  if(source_name MATCHES "^own:(.*)$")
    set(source ${QUORVEL_RESOURCE_SOURCE_DIR}/${CMAKE_MATCH_1})
  else()
    set(source ${QUORVEL_TANGO_DIR}/${source_name})
  endif()
  if(NOT EXISTS ${source})
    list(APPEND missing_pictures ${source})
    continue()
  endif()

  set(output ${QUORVEL_RESOURCE_BUILD_DIR}/${target_name})
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}
    DEPENDS ${source} ${QUORVEL_PICTURE_TABLE}
    VERBATIM)
  list(APPEND resource_outputs ${output})

  get_filename_component(target_dir ${target_name} DIRECTORY)
  get_filename_component(target_file ${target_name} NAME)
  install(FILES ${source} DESTINATION ${QUORVEL_RESOURCE_INSTALL_DIR}/${target_dir} RENAME ${target_file})
endforeach()

if(missing_pictures)
  list(LENGTH missing_pictures missing_count)
  message(WARNING "${missing_count} pictures are missing and are left out (is tango-icon-theme installed? "
    "scripts/install-deps installs it): ${missing_pictures}")
endif()

add_custom_target(quorvel_resources ALL DEPENDS ${resource_outputs})
if(TARGET quorvel_gui)
  add_dependencies(quorvel_gui quorvel_resources)
endif()

# The installed folder, which the program also looks in (gui/ResourcePaths.cpp).
set_property(SOURCE ${CMAKE_SOURCE_DIR}/gui/ResourcePaths.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "QUORVEL_INSTALLED_RESOURCES=\"${CMAKE_INSTALL_FULL_DATADIR}/quorvel/resources\"")

# The icon where a desktop finds it for the program's menu entry.
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${QUORVEL_RESOURCE_SOURCE_DIR}/icons/quorvel-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quorvel.png)
endforeach()
install(FILES ${QUORVEL_RESOURCE_SOURCE_DIR}/quorvel.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
