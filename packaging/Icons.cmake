# The program's icon as PNGs in the sizes of the hicolor theme, drawn from its SVG at build time.
# The program carries them as its window icon; the install puts them beside the SVG.
find_program(QH_RSVG_CONVERT rsvg-convert REQUIRED)
set(QH_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/quandor-hilfe.svg)
set(QH_ICON_SIZES 48 64 128 256)
set(QH_ICON_PNGS)
foreach(size IN LISTS QH_ICON_SIZES)
  set(dir ${PROJECT_BINARY_DIR}/icons/${size}x${size})
  add_custom_command(OUTPUT ${dir}/quandor-hilfe.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${QH_RSVG_CONVERT} --width ${size} --height ${size} --output
              ${dir}/quandor-hilfe.png ${QH_ICON_SVG}
      DEPENDS ${QH_ICON_SVG}
      COMMENT "Drawing the ${size}x${size} icon" VERBATIM)
  list(APPEND QH_ICON_PNGS ${dir}/quandor-hilfe.png)
endforeach()
add_custom_target(program-icons ALL DEPENDS ${QH_ICON_PNGS})
