# Compresses IN into OUT the way Debian wants documentation: best compression, no name or time
# stamp in the header, so that the same text always gives the same bytes.
execute_process(COMMAND gzip -9 -n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip ${IN} failed")
endif()
