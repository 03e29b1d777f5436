# The chart's resource modules: string tables in a language, data files the chart looks for in
# its own module's directory as Plotvia_<language>.dll (module/resources/*.strings are their
# sources). plotvia_copy_resource_modules(DIR) puts them into DIR of the build tree, next to a
# program or library that carries the chart; the install puts them next to the library.
file(GLOB PLOTVIA_RESOURCE_MODULES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/module/resources/Plotvia_*.strings)

function(plotvia_copy_resource_modules dir)
  foreach(source IN LISTS PLOTVIA_RESOURCE_MODULES)
    get_filename_component(name ${source} NAME_WE)
    configure_file(${source} ${dir}/${name}.dll COPYONLY)
  endforeach()
endfunction()

function(plotvia_install_resource_modules destination)
  foreach(source IN LISTS PLOTVIA_RESOURCE_MODULES)
    get_filename_component(name ${source} NAME_WE)
    install(FILES ${source} DESTINATION ${destination} RENAME ${name}.dll)
  endforeach()
endfunction()
