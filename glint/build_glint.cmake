# Builds glint.dll from the cursor art, run as `cmake -P` by the build and by the reproducibility
# test. Text art -> .cur files and a resource script (make_cursors.py) -> COFF object (windres);
# the entry routine -> COFF object (as); both -> a resource-only 32-bit DLL (ld) with a zero time
# stamp, no symbols and no exports, so that every build gives the same bytes.
# Inputs: GLINT_SOURCE_DIR, OUT_DIR, PYTHON, WINDRES, AS, LD.
foreach(var GLINT_SOURCE_DIR OUT_DIR PYTHON WINDRES AS LD)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_glint.cmake: ${var} is not set")
  endif()
endforeach()

set(work ${OUT_DIR}/glint_work)
file(MAKE_DIRECTORY ${work})

execute_process(
  COMMAND ${PYTHON} ${GLINT_SOURCE_DIR}/make_cursors.py ${GLINT_SOURCE_DIR}/art ${work}
  COMMAND_ERROR_IS_FATAL ANY)
# The script needs no C preprocessor (it has no includes, macros or comments), so windres reads it
# through cat instead of a cross compiler's. It finds the .cur files beside the script because it
# runs in the work folder.
execute_process(
  COMMAND ${WINDRES} --preprocessor=cat --target=pe-i386 --input-format=rc --output-format=coff
          -i glint.rc -o glint_res.o
  WORKING_DIRECTORY ${work}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${AS} --32 -o ${work}/entry.o ${GLINT_SOURCE_DIR}/entry.s
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${LD} -m i386pe --dll --entry=_GlintEntry@12 --subsystem=windows
          --no-insert-timestamp --exclude-all-symbols --strip-all
          -o ${work}/glint.dll ${work}/entry.o ${work}/glint_res.o
  COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${work}/glint.dll ${OUT_DIR}/glint.dll ONLY_IF_DIFFERENT)
