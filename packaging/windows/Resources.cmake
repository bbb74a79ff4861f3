# The resources every Windows program carries, compiled by windres into the program: its icon (the
# PNGs of data/icons, which the Linux package installs, in one .ico), version information from the
# project's version, and its manifest. The manifest sets no activeCodePage (UTF-8): every name the
# program handles goes through the wide calls already, so it would gain nothing, while it would change
# the code page of the C runtime, of Qt's 8-bit conversions and of the registry's A calls that the
# About dialog's lookup makes, and only on Windows 10 1903 and later: two behaviours for one program.
find_program(PIKOMIRU_ICOTOOL NAMES icotool REQUIRED) # icoutils

function(pikomiru_add_windows_resources target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/windows-resources)
  set(pngs)
  foreach(size 16 24 32 48 64)
    list(APPEND pngs ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/apps/pikomiru.png)
  endforeach()
  set(png256 ${PROJECT_SOURCE_DIR}/data/icons/hicolor/256x256/apps/pikomiru.png)
  set(PIKOMIRU_ICO ${dir}/pikomiru.ico)
  # The 256-pixel picture stays PNG inside the .ico, as Windows' own icons keep it.
  add_custom_command(OUTPUT ${PIKOMIRU_ICO}
    COMMAND ${PIKOMIRU_ICOTOOL} -c -o ${PIKOMIRU_ICO} ${pngs} -r ${png256}
    DEPENDS ${pngs} ${png256}
    COMMENT "The program's icon: pikomiru.ico"
    VERBATIM)

  set(PIKOMIRU_VERSION4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(PIKOMIRU_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  set(PIKOMIRU_DESCRIPTION "${PROJECT_DESCRIPTION}")
  # The holder the Debian package names.
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright holder REGEX "^Copyright: " LIMIT_COUNT 1)
  string(REGEX REPLACE "^Copyright: *" "" PIKOMIRU_COPYRIGHT "${holder}")
  set(PIKOMIRU_MANIFEST ${dir}/pikomiru.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/pikomiru.manifest ${PIKOMIRU_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/pikomiru.rc.in ${dir}/pikomiru.rc @ONLY)
  # windres reads the icon only when it compiles: the .rc depends on it through the target.
  set_source_files_properties(${dir}/pikomiru.rc PROPERTIES OBJECT_DEPENDS "${PIKOMIRU_ICO};${PIKOMIRU_MANIFEST}")
  target_sources(${target} PRIVATE ${dir}/pikomiru.rc ${PIKOMIRU_ICO})
endfunction()
