# Builds the sample joke database from its readable form:
#   cmake -DQWDBF=<qwdbf> -DINPUT=jokes.jsonl -DOUTPUT=<dir>/jokes.dbf -P make_sample.cmake
# The table pair is written under a temporary name and renamed at the end,
# so an interrupted build leaves no half-written sample.
get_filename_component(dir ${OUTPUT} DIRECTORY)
get_filename_component(base ${OUTPUT} NAME_WE)
file(MAKE_DIRECTORY ${dir})
set(tmp ${dir}/${base}-new)
file(REMOVE ${tmp}.dbf ${tmp}.dbt)
execute_process(COMMAND ${QWDBF} create ${tmp}.dbf RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qwdbf create ${tmp}.dbf failed")
endif()
execute_process(COMMAND ${QWDBF} load ${tmp}.dbf INPUT_FILE ${INPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${tmp}.dbf ${tmp}.dbt)
  message(FATAL_ERROR "qwdbf load ${tmp}.dbf < ${INPUT} failed")
endif()
file(RENAME ${tmp}.dbt ${dir}/${base}.dbt)
file(RENAME ${tmp}.dbf ${dir}/${base}.dbf)
