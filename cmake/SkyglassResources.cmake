# The resources the Windows programs share and the build makes: the program icon, drawn from its description,
# and the version resource, from the project's one VERSION.
set(SKYGLASS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(SKYGLASS_ICON ${SKYGLASS_GENERATED_DIR}/resources/skyglass.ico)

# icofile, the project's icon writer, runs on the machine that builds: a project of its own, made with the host's
# compiler, not the cross compiler.
include(ExternalProject)
set(SKYGLASS_ICOFILE ${CMAKE_BINARY_DIR}/host/icofile/icofile)
ExternalProject_Add(host_icofile
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/icons
    PREFIX ${CMAKE_BINARY_DIR}/host
    BINARY_DIR ${CMAKE_BINARY_DIR}/host/icofile
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${SKYGLASS_ICOFILE})

add_custom_command(OUTPUT ${SKYGLASS_ICON}
    COMMAND ${PROJECT_SOURCE_DIR}/tools/make-icon.sh ${SKYGLASS_ICOFILE} ${PROJECT_SOURCE_DIR}/resources/skyglass-icon.mvg
            ${SKYGLASS_ICON}
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/skyglass-icon.mvg ${PROJECT_SOURCE_DIR}/tools/make-icon.sh
            ${SKYGLASS_ICOFILE} host_icofile
    COMMENT "Drawing the program icon")
add_custom_target(skyglass_icon DEPENDS ${SKYGLASS_ICON})

configure_file(${CMAKE_CURRENT_LIST_DIR}/skyglass_version.h.in ${SKYGLASS_GENERATED_DIR}/skyglass_version.h @ONLY)

# skyglass_use_icon(TARGET RC_FILE...): the target's resource scripts name "resources/skyglass.ico".
function(skyglass_use_icon target)
    target_include_directories(${target} PRIVATE ${SKYGLASS_GENERATED_DIR})
    add_dependencies(${target} skyglass_icon)
    foreach(rc ${ARGN})
        set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${SKYGLASS_ICON})
    endforeach()
endfunction()

# skyglass_version_info(TARGET DESCRIPTION [RC_FILE]): the version resource for one shipped program. RC_FILE is
# the program's own resource script that includes resources/version.rc; without one the program gets
# resources/program.rc (its icon and version).
function(skyglass_version_info target description)
    set(rc ${ARGN})
    if(NOT rc)
        set(rc ${PROJECT_SOURCE_DIR}/resources/program.rc)
        target_sources(${target} PRIVATE ${rc})
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
        skyglass_use_icon(${target} ${rc})
    endif()
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    set(dir ${SKYGLASS_GENERATED_DIR}/version/${target})
    file(CONFIGURE OUTPUT ${dir}/program_version.h CONTENT
"// Written by the build: the version resource's words for ${name}.exe.
#define PROGRAM_DESCRIPTION \"${description}\"
#define PROGRAM_NAME \"${name}\"
#define PROGRAM_FILE_NAME \"${name}.exe\"
")
    target_include_directories(${target} PRIVATE ${dir} ${SKYGLASS_GENERATED_DIR})
    set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
        ${PROJECT_SOURCE_DIR}/resources/version.rc ${dir}/program_version.h ${SKYGLASS_GENERATED_DIR}/skyglass_version.h)
endfunction()

add_test(NAME ProgramIcon.FourSizesTheSameEveryTime
         COMMAND ${PROJECT_SOURCE_DIR}/tools/make-icon_test.sh ${SKYGLASS_ICOFILE}
                 ${PROJECT_SOURCE_DIR}/resources/skyglass-icon.mvg ${SKYGLASS_ICON})
