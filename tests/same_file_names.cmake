# cmake -DPAGES="a.1;b.1" -P same_file_names.cmake
# The manual pages carry one FILE NAMES section, word for word: fails when
# any page's differs from the first's, or has none.
foreach(page IN LISTS PAGES)
  file(READ ${page} text)
  string(REGEX MATCH "\n\\.Sh FILE NAMES\n[^\n]*(\n[^.][^\n]*|\n\\.[^S][^\n]*|\n\\.S[^h][^\n]*)*" section "${text}")
  if(NOT section)
    message(FATAL_ERROR "${page}: no FILE NAMES section")
  endif()
  if(NOT DEFINED first)
    set(first "${section}")
    set(first_page ${page})
  elseif(NOT section STREQUAL first)
    message(FATAL_ERROR "${page}: its FILE NAMES section is not that of ${first_page}")
  endif()
endforeach()
