# A title's assets: staged where its executables find them in the build tree
# (<build>/share/<title>/assets, two steps up from <build>/apps or <build>/bin, the same as an
# installed <prefix>/bin/../share/<title>/assets), and installed from there so files the build
# generates into the stage are installed too. Nothing is written into the source folder.
#
#   tovik_title_assets(<title> <source folder> [GENERATED <relative path>...])
#
# GENERATED names files the build writes into the stage itself (skipped if a stray copy sits in
# the source folder). Sets TOVIK_TITLE_ASSETS_DIR to the stage; the target is <title>_assets.
function(tovik_title_assets title source_dir)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "GENERATED")
    set(stage ${PROJECT_BINARY_DIR}/share/${title}/assets)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${source_dir} ${source_dir}/*)
    if(arg_GENERATED)
        list(REMOVE_ITEM files ${arg_GENERATED})
    endif()
    set(outputs)
    foreach(file IN LISTS files)
        add_custom_command(OUTPUT ${stage}/${file}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source_dir}/${file} ${stage}/${file}
            DEPENDS ${source_dir}/${file}
            VERBATIM)
        list(APPEND outputs ${stage}/${file})
    endforeach()
    add_custom_target(${title}_assets ALL DEPENDS ${outputs})
    include(GNUInstallDirs)
    install(DIRECTORY ${stage}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/${title}/assets)
    set(TOVIK_TITLE_ASSETS_DIR ${stage} PARENT_SCOPE)
endfunction()
