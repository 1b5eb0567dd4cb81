# cmake -DINPUT=file -DOUTPUT=file.txt -P crlf.cmake
# A text file with Windows line ends.
file(READ ${INPUT} text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
