# velmira_embed_resources(<target> <function> <name>=<file>...)
# Builds files of the source tree into the target as named resources: a
# generated "<function>.h" (included as "generated/<function>.h") declares
# void <function>(), which registers each file's bytes under its name
# (platform/graphics/Resources.h). The files are read again when they change.
set(VELMIRA_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(velmira_embed_resources target function)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(names)
  set(files)
  foreach(pair IN LISTS ARGN)
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 name)
    list(GET parts 1 file)
    list(APPEND names ${name})
    list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  string(REPLACE ";" "|" names_arg "${names}")
  string(REPLACE ";" "|" files_arg "${files}")
  add_custom_command(
    OUTPUT ${out_dir}/generated/${function}.h ${out_dir}/${function}.cpp
    COMMAND ${CMAKE_COMMAND} -DOUT_DIR=${out_dir} -DFUNCTION=${function} "-DNAMES=${names_arg}"
            "-DFILES=${files_arg}" -P ${VELMIRA_EMBED_SCRIPT}
    DEPENDS ${files} ${VELMIRA_EMBED_SCRIPT}
    VERBATIM)
  target_sources(${target} PRIVATE ${out_dir}/${function}.cpp ${out_dir}/generated/${function}.h)
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "|" ";" names "${NAMES}")
  string(REPLACE "|" ";" files "${FILES}")
  file(WRITE ${OUT_DIR}/generated/${FUNCTION}.h
       "#pragma once\n// Generated from the pictures of the source tree.\n\nvoid ${FUNCTION}();\n")
  set(body "")
  set(arrays "")
  set(index 0)
  foreach(name IN LISTS names)
    list(GET files ${index} file)
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "const unsigned char Resource${index}[] = {${bytes}};\n")
    string(APPEND body "    RegisterResource(QStringLiteral(\"${name}\"), "
                       "QByteArray(reinterpret_cast<const char*>(Resource${index}), ${size}));\n")
    math(EXPR index "${index} + 1")
  endforeach()
  file(WRITE ${OUT_DIR}/${FUNCTION}.cpp
       "// Generated from the pictures of the source tree.\n#include \"generated/${FUNCTION}.h\"\n\n"
       "#include \"platform/graphics/Resources.h\"\n\nnamespace {\n\n${arrays}\n} // namespace\n\n"
       "void ${FUNCTION}()\n{\n${body}}\n")
endif()
