# cmake -DPAGE=page.1 -DOUTPUT=page.txt -P text_page.cmake
# A manual page as plain text with Windows line ends, for readers that
# have no man.
execute_process(COMMAND groff -mandoc -Tascii -P-cbou ${PAGE} OUTPUT_VARIABLE text
  COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
