# Packs the demo show file and the media it names (media.txt) into Demo.scr.
file(STRINGS "${DEMO_DIR}/media.txt" names)
set(media "")
foreach(n IN LISTS names)
  list(APPEND media "${DEMO_DIR}/${n}")
endforeach()
execute_process(COMMAND "${DIASCOPE}" pack "${DEMO_DIR}/demo.bld" ${media} -o "${DEMO_DIR}/Demo.scr"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "diascope pack failed for the demo")
endif()
